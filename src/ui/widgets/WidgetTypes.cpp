#include "ui/widgets/WidgetTypes.h"

#include "engine/Type.h"
#include "ui/widgets/UIClickTrigger.h"
#include "ui/widgets/UIDragTrigger.h"
#include "ui/widgets/UIGlobalTouchTrigger.h"
#include "ui/widgets/UILongPressTrigger.h"

namespace Framework {

void RegisterWidgetTypes() {
    engine::RegisterType<UIClickTrigger>();
    engine::RegisterType<UIDragTrigger>();
    engine::RegisterType<UILongPressTrigger>();
    engine::RegisterType<UIGlobalTouchTrigger>();
}

}  // namespace Framework

#include "ui/widgets/WidgetTypes.h"

#include "engine/Type.h"
#include "ui/widgets/UIGraphicText.h"

namespace Kiv {

void RegisterWidgetTypes() {
    engine::RegisterType<UIGraphicText>();
}

}  // namespace Kiv

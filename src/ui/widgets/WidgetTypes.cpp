#include "ui/widgets/WidgetTypes.h"

#include "engine/Type.h"
#include "ui/widgets/CSTweenUtils.h"

namespace Kiv {

void RegisterWidgetTypes() { engine::RegisterType<CSTweenUtils>(); }

}  // namespace Kiv

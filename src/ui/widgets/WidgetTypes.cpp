#include "ui/widgets/WidgetTypes.h"

#include "engine/Type.h"
#include "ui/widgets/CSTweenUtils.h"
#include "ui/widgets/GlobalTouchTrigger.h"
#include "ui/widgets/GuideHighlightMask.h"
#include "ui/widgets/KanvoTextJumper.h"
#include "ui/widgets/ScreenAdapters.h"
#include "ui/widgets/ThreeDTouchTrigger.h"
#include "ui/widgets/VirtualJoystick.h"

namespace Kiv {

void RegisterWidgetTypes() {
    engine::RegisterType<CSTweenUtils>();
    engine::RegisterType<GlobalTouchTrigger>();
    engine::RegisterType<GuideHighlightMask>();
    engine::RegisterType<ThreeDTouchTrigger>();
    engine::RegisterType<KanvoTextJumper>();
    engine::RegisterType<KanvoInputFieldValidate>();
    engine::RegisterType<::VirtualJoystick>();
    engine::RegisterType<::ClickToShowJoystick>();
    engine::RegisterType<AutoAdapterFringeDevice>();
    engine::RegisterType<AutoScreenScaler>();
    engine::RegisterType<BgImgAdapter>();
}

}  // namespace Kiv

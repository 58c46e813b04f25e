/*
 * Calls one registration function per subsystem in a fixed order: engine and lunex first, then the
 * mw middleware, then the application's own subsystems. It keeps no list or state of its own, so a
 * subsystem left out of the sequence is not registered by this function. The calls are made from
 * namespace Framework, so names in Halvane, Download or Kiv carry a qualifier.
 */
#include "bindings/AllTypes.h"

#include "activity/ActivityTypes.h"
#include "audio/AudioTypes.h"
#include "cloud/CloudTypes.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "lunex/LunexTypes.h"
#include "middleware/audio/AudioTypes.h"
#include "middleware/chart/ChartTypes.h"
#include "middleware/pathgrid/PathGridTypes.h"
#include "middleware/tween/TweenTypes.h"
#include "net/NetTypes.h"
#include "platform/PlatformTypes.h"
#include "presentation/PresentationTypes.h"
#include "resources/ResourceTypes.h"
#include "startup/StartupTypes.h"
#include "ui/lists/ListsTypes.h"
#include "ui/widgets/WidgetTypes.h"
#include "update/UpdateTypes.h"
#include "voice/VoiceTypes.h"
#include "world/WorldTypes.h"

namespace Framework {

void RegisterAllTypes() {
    engine::RegisterEngineTypes();
    lunex::RegisterLunexTypes();
    mw::tween::RegisterTweenTypes();
    mw::audio::RegisterAudioTypes();
    mw::pathgrid::RegisterPathGridTypes();
    mw::chart::RegisterChartTypes();
    RegisterCoreTypes();
    RegisterStartupTypes();
    RegisterResourceTypes();
    RegisterNetTypes();
    Halvane::RegisterCloudTypes();
    RegisterWorldTypes();
    RegisterListsTypes();
    Download::RegisterUpdateTypes();
    RegisterPlatformTypes();
    // A second audio list, apart from mw::audio::RegisterAudioTypes above; neither call replaces
    // the other.
    Kiv::RegisterSoundTypes();
    QuorrelMobileGaming::RegisterVoiceTypes();
    com::quorrel::tessaly::RegisterActivityTypes();
    Kiv::RegisterWidgetTypes();
    Kiv::RegisterPresentationTypes();
}

}  // namespace Framework

#include "audio/AudioTypes.h"

#include "audio/SonraAudioMgr.h"
#include "audio/SonraAudioUtils.h"
#include "audio/SonraLanguageMgr.h"
#include "engine/Type.h"

namespace Kiv {

void RegisterSoundTypes() {
    engine::RegisterType<SonraAudioMgr>();
    engine::RegisterType<SonraAudioUtils>();
    engine::RegisterType<SonraLanguageMgr>();
}

}  // namespace Kiv

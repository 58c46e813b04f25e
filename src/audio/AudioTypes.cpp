/*
 * Registers the audio managers, event handlers and components with the engine in a single
 * function, naming each class as a template argument, hence the include for each; a further type
 * needs both its header and a line in the list.
 */
#include "audio/AudioTypes.h"

#include "audio/AudioEventHandler.h"
#include "audio/AudioMgr.h"
#include "audio/KanvoClickAudio.h"
#include "audio/OuterAudioMgr.h"
#include "audio/SonraAudioMgr.h"
#include "audio/SonraAudioUtils.h"
#include "audio/SonraLanguageMgr.h"
#include "audio/VideoMgr.h"
#include "engine/Type.h"

namespace Kiv {

void RegisterSoundTypes() {
    engine::RegisterType<SonraAudioMgr>();
    engine::RegisterType<SonraAudioUtils>();
    engine::RegisterType<SonraLanguageMgr>();
    engine::RegisterType<Framework::AudioMgr>();
    engine::RegisterType<Framework::OuterAudioMgr>();
    engine::RegisterType<AudioEventHandler>();
    engine::RegisterType<SonraAudioEventHandler>();
    engine::RegisterType<AudioMixerContainer>();
    engine::RegisterType<KanvoClickAudio>();
    engine::RegisterType<VideoMgr>();
}

}  // namespace Kiv

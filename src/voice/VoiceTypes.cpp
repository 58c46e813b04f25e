/*
 * Registers the voice layer's types with the engine in one pass, from the error codes to the
 * manager. Each IQMG type comes directly before the Zav type with the same ending, and a new voice
 * type needs its own line here.
 */
#include "voice/VoiceTypes.h"

#include "voice/VmxManager.h"
#include "voice/ZavContext.h"
#include "voice/ZavError.h"
#include "voice/ZavNative.h"
#include "voice/ZavPTT.h"
#include "voice/ZavSDKInit.h"

namespace QuorrelMobileGaming {

void RegisterVoiceTypes() {
    engine::RegisterType<ZavError>();
    engine::RegisterType<ZavNative>();
    engine::RegisterType<IQMGContext>();
    engine::RegisterType<ZavContext>();
    engine::RegisterType<IQMGRoom>();
    engine::RegisterType<ZavRoom>();
    engine::RegisterType<IQMGAudioCtrl>();
    engine::RegisterType<ZavAudioCtrl>();
    engine::RegisterType<IQMGAudioEffectCtrl>();
    engine::RegisterType<ZavAudioEffectCtrl>();
    engine::RegisterType<IQMGPTT>();
    engine::RegisterType<ZavPTT>();
    engine::RegisterType<ZavSDKInit>();
    engine::RegisterType<ZavAuthBuffer>();
    // Declared outside this namespace, hence the leading colons.
    engine::RegisterType<::VmxManager>();
}

}  // namespace QuorrelMobileGaming

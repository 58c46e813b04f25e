#include "voice/VoiceTypes.h"

#include "voice/ZavError.h"
#include "voice/ZavNative.h"

namespace QuorrelMobileGaming {

void RegisterVoiceTypes() {
    engine::RegisterType<ZavError>();
    engine::RegisterType<ZavNative>();
}

}  // namespace QuorrelMobileGaming

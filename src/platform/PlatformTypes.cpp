#include "platform/PlatformTypes.h"

#include "platform/OmrinAgent.h"
#include "platform/OmrinInit.h"

namespace Framework {

void RegisterPlatformTypes() {
    engine::RegisterType<OmrinAgent>();
    engine::RegisterType<OmrinInit>();
    engine::RegisterType<::CSOmrinCrashTest>();
}

}  // namespace Framework

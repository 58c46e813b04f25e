#include "platform/PlatformTypes.h"

#include "platform/OmrinAgent.h"
#include "platform/OmrinInit.h"
#include "platform/QDataMaster.h"

namespace Framework {

void RegisterPlatformTypes() {
    engine::RegisterType<OmrinAgent>();
    engine::RegisterType<OmrinInit>();
    engine::RegisterType<::CSOmrinCrashTest>();
    engine::RegisterType<QDM::QBufferBase>();
    engine::RegisterType<QDM::UserInfo>();
    engine::RegisterType<QDM::CustomInfo>();
    engine::RegisterType<QDM::IQDataMaster>();
    engine::RegisterType<QDM::QDataMaster>();
}

}  // namespace Framework

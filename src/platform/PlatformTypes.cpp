/*
 * Passes each class below to engine::RegisterType as a template argument, in one straight run of
 * calls with no condition and no state of its own.
 */
#include "platform/PlatformTypes.h"

#include "platform/Chartels.h"
#include "platform/FennicApmAgent.h"
#include "platform/Keppa.h"
#include "platform/OmrinAgent.h"
#include "platform/OmrinInit.h"
#include "platform/PerformanceDebugger.h"
#include "platform/QDataMaster.h"
#include "platform/Rekkon.h"
#include "platform/RekkonAndroid.h"
#include "platform/RekkonRouter.h"

namespace Framework {

// A leading :: looks the class up at global scope, so a class of the same name inside Framework
// could not be picked instead. The names without it are searched in Framework first and then
// outwards.
void RegisterPlatformTypes() {
    engine::RegisterType<OmrinAgent>();
    engine::RegisterType<OmrinInit>();
    engine::RegisterType<::CSOmrinCrashTest>();
    engine::RegisterType<::Rekkon>();
    engine::RegisterType<::RekkonHelper>();
    engine::RegisterType<::RekkonVantorNotify>();
    engine::RegisterType<::RekkonAndroidProxy>();
    engine::RegisterType<RekkonAPI::EventID>();
    engine::RegisterType<RekkonAPI::EventRouter>();
    engine::RegisterType<QApmFrameProcessor>();
    engine::RegisterType<com::quorrel::keppa::FpsComponent>();
    engine::RegisterType<com::quorrel::keppa::KeppaCallBackComponent>();
    // QBufferBase has pure virtual methods, so registering it cannot involve creating an instance.
    engine::RegisterType<QDM::QBufferBase>();
    engine::RegisterType<QDM::UserInfo>();
    engine::RegisterType<QDM::CustomInfo>();
    engine::RegisterType<QDM::IQDataMaster>();
    engine::RegisterType<QDM::QDataMaster>();
    engine::RegisterType<PerformanceDebugger>();
    engine::RegisterType<::ChartelBase>();
    engine::RegisterType<::FPSChartel>();
    engine::RegisterType<::TotalMemoryChartel>();
    engine::RegisterType<::VexoMemoryChartel>();
}

}  // namespace Framework

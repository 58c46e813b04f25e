#include "cloud/CloudTypes.h"

#include "cloud/DrovelBuffer.h"
#include "cloud/DrovelObject.h"
#include "cloud/HRobotEngine.h"
#include "cloud/Halvane.h"
#include "cloud/HalvaneTypes.h"

namespace Halvane {

void RegisterCloudTypes() {
    engine::RegisterType<Qw>();
    engine::RegisterType<Result>();
    engine::RegisterType<InitializeInfo>();
    engine::RegisterType<UserInfo>();
    engine::RegisterType<Token>();
    engine::RegisterType<WaitingInfo>();
    engine::RegisterType<HRobot::HRobotEngine>();
    engine::RegisterType<DrovelBufferBase>();
    engine::RegisterType<ActionBufferBase>();
    engine::RegisterType<Action>();
    engine::RegisterType<DrovelObject>();
    engine::RegisterType<DrovelObjectManager>();
}

}  // namespace Halvane

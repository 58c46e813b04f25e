/*
 * Hands the cloud classes one by one to the engine's type registration: the shared records and the
 * codec first, then the Qdir, connector, account and lock-step groups. The list is written out by
 * hand, so a class that declares itself with KIV_TYPE is not covered by this call until it gets a
 * line here and its header an include. The classes are passed as template arguments alone; the
 * function takes no instance and keeps no state of its own.
 */
#include "cloud/CloudTypes.h"

#include "cloud/Account.h"
#include "cloud/DrovelBuffer.h"
#include "cloud/DrovelObject.h"
#include "cloud/HRobotEngine.h"
#include "cloud/Halvane.h"
#include "cloud/HalvaneConnector.h"
#include "cloud/HalvaneTypes.h"
#include "cloud/LockStep.h"
#include "cloud/QDirMgr.h"
#include "cloud/Qdir.h"

namespace Halvane {

void RegisterCloudTypes() {
    engine::RegisterType<Qw>();
    engine::RegisterType<Result>();
    engine::RegisterType<InitializeInfo>();
    engine::RegisterType<UserInfo>();
    engine::RegisterType<Token>();
    engine::RegisterType<WaitingInfo>();
    engine::RegisterType<HRobot::HRobotEngine>();
    // This base has pure virtual functions and a protected constructor, as has PluginBase below,
    // so RegisterType must compile for classes that cannot be instantiated.
    engine::RegisterType<DrovelBufferBase>();
    engine::RegisterType<ActionBufferBase>();
    engine::RegisterType<Action>();
    engine::RegisterType<DrovelObject>();
    engine::RegisterType<DrovelObjectManager>();
    engine::RegisterType<DrovelBufferWriter>();
    engine::RegisterType<DrovelBufferReader>();
    engine::RegisterType<QdirInitInfo>();
    engine::RegisterType<QdirCustomData>();
    engine::RegisterType<QDirRoleInfo>();
    engine::RegisterType<QDirRoleCollection>();
    engine::RegisterType<TreeNodeBase>();
    engine::RegisterType<CategoryNode>();
    engine::RegisterType<LeafNode>();
    engine::RegisterType<NodeWrapper>();
    engine::RegisterType<TreeInfo>();
    engine::RegisterType<TreeCollection>();
    engine::RegisterType<Qdir>();
    // The leading :: picks the QDirMgr of the global namespace; the other names are looked up
    // starting in Halvane.
    engine::RegisterType<::QDirMgr>();
    engine::RegisterType<ConnectorInitInfo>();
    engine::RegisterType<ConnectorResult>();
    engine::RegisterType<ConnectedInfo>();
    engine::RegisterType<RouteInfoBase>();
    engine::RegisterType<ZoneRouteInfo>();
    engine::RegisterType<ServerRouteInfo>();
    engine::RegisterType<NameRouteInfo>();
    engine::RegisterType<HalvaneConnector>();
    engine::RegisterType<PluginBase>();
    engine::RegisterType<CustomAccountAdapter>();
    engine::RegisterType<AccountInfo>();
    engine::RegisterType<CustomAccountInitInfo>();
    engine::RegisterType<NoneAccountInitInfo>();
    engine::RegisterType<WinAccountInitInfo>();
    engine::RegisterType<DrovelAccountService>();
    engine::RegisterType<LockStep::LockStepInitializeInfo>();
    engine::RegisterType<LockStep::LockStepResult>();
    engine::RegisterType<LockStep::RelayData>();
    engine::RegisterType<LockStep::FrameInfo>();
    engine::RegisterType<LockStep::FrameCollection>();
    engine::RegisterType<LockStep::FrameProfile>();
    engine::RegisterType<LockStep::LockStepCreateRoomInitInfo>();
    engine::RegisterType<LockStep::LockStepRoomUserCollection>();
    engine::RegisterType<LockStep::LockSteper>();
    engine::RegisterType<LockStep::LockStepImpl>();
}

}  // namespace Halvane

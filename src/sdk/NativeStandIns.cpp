#include "sdk/NativeStandIns.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "sdk/CloudServiceStandIns.h"
#include "sdk/FennicStandIn.h"
#include "sdk/QDataMasterApi.h"
#include "sdk/QDataMasterStandIn.h"
#include "sdk/TessalyNetApi.h"
#include "sdk/VersionManagerStandIn.h"

namespace sdk {

namespace {

// One row of the lookup table. It owns nothing: the names are string literals and the address is
// that of a function, so rows stay valid for the whole run.
struct Entry {
    const char* library;
    const char* name;
    // The signature is lost here. Whoever calls through this address must first cast it back to
    // the exact type of the entry, since neither the compiler nor Find can notice a mismatch.
    void* address;
};

// Turns a function of whatever signature into the untyped address that a table row holds. F is
// deduced from the argument, so a new row needs just the function's name and no cast of its own.
template <class F>
void* Address(F* f) {
    // A function pointer does not convert to void* implicitly, and static_cast refuses it as well.
    // The C++ standard leaves this reinterpret_cast to the platform; those that look symbols up by
    // name, as dlsym does, support it.
    return reinterpret_cast<void*>(f);
}

// Every entry of the three stand-ins, by library.
const Entry kEntries[] = {
    {"halvane", "halvane_init", Address(&halvane_init)},
    {"halvane", "halvane_setDrovelLogger", Address(&halvane_setDrovelLogger)},
    {"halvane", "halvane_switchplugin", Address(&halvane_switchplugin)},
    {"halvane", "halvane_get_connector_factory_instance", Address(&halvane_get_connector_factory_instance)},
    {"halvane", "halvane_setUserInfo", Address(&halvane_setUserInfo)},
    {"halvane", "halvane_utils_get_res_id", Address(&halvane_utils_get_res_id)},
    {"halvane", "halvane_quit", Address(&halvane_quit)},
    {"halvane", "halvane_qdir_initialize", Address(&halvane_qdir_initialize)},
    {"halvane", "halvane_qdir_update", Address(&halvane_qdir_update)},
    {"halvane", "halvane_qdir_isconnected", Address(&halvane_qdir_isconnected)},
    {"halvane", "halvane_qdir_queryall", Address(&halvane_qdir_queryall)},
    {"halvane", "halvane_qdir_querytree", Address(&halvane_qdir_querytree)},
    {"halvane", "halvane_qdir_queryleaf", Address(&halvane_qdir_queryleaf)},
    {"ostrel", "ostrel_target_vantor_enable_ui_update", Address(&ostrel_target_vantor_enable_ui_update)},
    {"ostrel", "ostrel_target_vantor_update", Address(&ostrel_target_vantor_update)},
    {"ostrel", "ostrel_network_GetNetworkState", Address(&ostrel_network_GetNetworkState)},
    {"ostrel", "ostrel_network_SetNetworkChangedCallback", Address(&ostrel_network_SetNetworkChangedCallback)},
    {"ostrel", "addPlatformObject", Address(&addPlatformObject)},
    {"ostrel", "removePlatformObject", Address(&removePlatformObject)},
    {"ostrel", "setDrovelSendMessageCallback", Address(&setDrovelSendMessageCallback)},
    {"ostrel", "setDrovelSendStructCallback", Address(&setDrovelSendStructCallback)},
    {"ostrel", "setDrovelSendResultCallback", Address(&setDrovelSendResultCallback)},
    {"ostrel", "setDrovelSendResultStructCallback", Address(&setDrovelSendResultStructCallback)},
    {"ostrel", "setDrovelSendBufferCallback", Address(&setDrovelSendBufferCallback)},
    {"ostrel", "setDrovelSendResultBufferCallback", Address(&setDrovelSendResultBufferCallback)},
    {"ostrel", "setDrovelSendResultStructBufferCallback", Address(&setDrovelSendResultStructBufferCallback)},
    {"ostrel", "setDrovelSendVoidMethodCallback", Address(&setDrovelSendVoidMethodCallback)},
    {"hrobot", "HRobot_Show", Address(&HRobot_Show)},
    {"hrobot", "HRobot_Close", Address(&HRobot_Close)},
    {"hrobot", "HRobot_SetURLCallback", Address(&HRobot_SetURLCallback)},
    {"hrobot", "HRobot_SetHRobotShowCallback", Address(&HRobot_SetHRobotShowCallback)},
    {"hrobot", "HRobot_SetHRobotCloseCallback", Address(&HRobot_SetHRobotCloseCallback)},
    // "halvane": connector, lock-step and accounts.
    {"halvane", "halvane_connector_Initialize", Address(&halvane_connector_Initialize)},
    {"halvane", "halvane_connector_connect", Address(&halvane_connector_connect)},
    {"halvane", "halvane_connector_relayconnect", Address(&halvane_connector_relayconnect)},
    {"halvane", "halvane_connector_disconnect", Address(&halvane_connector_disconnect)},
    {"halvane", "halvane_connector_writeData", Address(&halvane_connector_writeData)},
    {"halvane", "halvane_connector_writeRoute", Address(&halvane_connector_writeRoute)},
    {"halvane", "halvane_connector_readData", Address(&halvane_connector_readData)},
    {"halvane", "halvane_connector_set_userInfo", Address(&halvane_connector_set_userInfo)},
    {"halvane", "halvane_connector_set_protocol_version", Address(&halvane_connector_set_protocol_version)},
    {"halvane", "halvane_connector_set_clientType", Address(&halvane_connector_set_clientType)},
    {"halvane", "halvane_connector_setRouteInfo", Address(&halvane_connector_setRouteInfo)},
    {"halvane", "halvane_connector_set_connectExtInt", Address(&halvane_connector_set_connectExtInt)},
    {"halvane", "halvane_connector_get_connectedInfo", Address(&halvane_connector_get_connectedInfo)},
    {"halvane", "hfm_connector_get_factory_instance", Address(&hfm_connector_get_factory_instance)},
    {"halvane", "halvane_lockstep_init", Address(&halvane_lockstep_init)},
    {"halvane", "halvane_lockstep_login", Address(&halvane_lockstep_login)},
    {"halvane", "halvane_lockstep_logout", Address(&halvane_lockstep_logout)},
    {"halvane", "halvane_lockstep_ready", Address(&halvane_lockstep_ready)},
    {"halvane", "halvane_lockstep_input", Address(&halvane_lockstep_input)},
    {"halvane", "halvane_lockstep_send_broadcast", Address(&halvane_lockstep_send_broadcast)},
    {"halvane", "halvane_lockstep_send_to_server", Address(&halvane_lockstep_send_to_server)},
    {"halvane", "halvane_lockstep_popframe", Address(&halvane_lockstep_popframe)},
    {"halvane", "halvane_lockstep_seek", Address(&halvane_lockstep_seek)},
    {"halvane", "halvane_lockstep_set_start_point", Address(&halvane_lockstep_set_start_point)},
    {"halvane", "halvane_lockstep_get_current_max_frameId", Address(&halvane_lockstep_get_current_max_frameId)},
    {"halvane", "halvane_lockstep_get_speed", Address(&halvane_lockstep_get_speed)},
    {"halvane", "halvane_lockstep_get_playerID", Address(&halvane_lockstep_get_playerID)},
    {"halvane", "halvane_lockstep_has_logined", Address(&halvane_lockstep_has_logined)},
    {"halvane", "halvane_lockstep_has_started", Address(&halvane_lockstep_has_started)},
    {"halvane", "halvane_lockstep_update", Address(&halvane_lockstep_update)},
    {"halvane", "halvane_lockstep_test_init_create_room", Address(&halvane_lockstep_test_init_create_room)},
    {"halvane", "halvane_lockstep_test_is_creating_room", Address(&halvane_lockstep_test_is_creating_room)},
    {"halvane", "halvane_lockstep_test_finished_created_room", Address(&halvane_lockstep_test_finished_created_room)},
    {"halvane", "halvane_lockstep_test_get_room_detail_info", Address(&halvane_lockstep_test_get_room_detail_info)},
    {"halvane", "halvane_loackstep_test_update", Address(&halvane_loackstep_test_update)},
    {"halvane", "halvane_account_initialize", Address(&halvane_account_initialize)},
    {"halvane", "halvane_account_login", Address(&halvane_account_login)},
    {"halvane", "halvane_account_logout", Address(&halvane_account_logout)},
    {"halvane", "halvane_account_refreshAtk", Address(&halvane_account_refreshAtk)},
    {"halvane", "halvane_account_reset", Address(&halvane_account_reset)},
    {"halvane", "halvane_account_getRecord", Address(&halvane_account_getRecord)},
    {"halvane", "halvane_account_getAppId", Address(&halvane_account_getAppId)},
    {"halvane", "halvane_account_IsPlatformInstalled", Address(&halvane_account_IsPlatformInstalled)},
    {"halvane", "halvane_account_IsPlatformSupportApi", Address(&halvane_account_IsPlatformSupportApi)},
    {"halvane", "halvane_none_account_initialize", Address(&halvane_none_account_initialize)},
    {"halvane", "halvane_set_account_info", Address(&halvane_set_account_info)},
    {"halvane", "halvane_custom_account_adapter_install", Address(&halvane_custom_account_adapter_install)},
    // "halvane": the update version manager.
    {"halvane", "CreateVersionManager", Address(&CreateVersionManager)},
    {"halvane", "InitVersionMgr", Address(&InitVersionMgr)},
    {"halvane", "CheckAppUpdate", Address(&CheckAppUpdate)},
    {"halvane", "PoolVersionManager", Address(&PoolVersionManager)},
    {"halvane", "SetNextStage", Address(&SetNextStage)},
    {"halvane", "CancelUpdate", Address(&CancelUpdate)},
    {"halvane", "UnitVersionMgr", Address(&UnitVersionMgr)},
    {"halvane", "ReleaseVersionManager", Address(&ReleaseVersionManager)},
    {"halvane", "GetVersionMgrLastError", Address(&GetVersionMgrLastError)},
    {"halvane", "GetCurDataVersion", Address(&GetCurDataVersion)},
    {"halvane", "GetMemorySize", Address(&GetMemorySize)},
    {"halvane", "GetActionDownloadSpeed", Address(&GetActionDownloadSpeed)},
    {"halvane", "CreateVersionInfoCallBack", Address(&CreateVersionInfoCallBack)},
    {"halvane", "DestroyVersionInfoCallBack", Address(&DestroyVersionInfoCallBack)},
    {"halvane", "GetCallBackGCHandle", Address(&GetCallBackGCHandle)},
    // "fennicbrannoc": the performance-monitoring SDK.
    {"fennicbrannoc", "qapmNativePostFrame", Address(&qapmNativePostFrame)},
    {"fennicbrannoc", "qapmNativePostCoordinate", Address(&qapmNativePostCoordinate)},
    {"fennicbrannoc", "qapmNativePostV1F", Address(&qapmNativePostV1F)},
    {"fennicbrannoc", "qapmNativePostV2F", Address(&qapmNativePostV2F)},
    {"fennicbrannoc", "qapmNativePostV3F", Address(&qapmNativePostV3F)},
    {"fennicbrannoc", "qapmNativePostV1I", Address(&qapmNativePostV1I)},
    {"fennicbrannoc", "qapmNativePostV2I", Address(&qapmNativePostV2I)},
    {"fennicbrannoc", "qapmNativePostV3I", Address(&qapmNativePostV3I)},
    {"fennicbrannoc", "qapmNativePostV1S", Address(&qapmNativePostV1S)},
    {"fennicbrannoc", "qapmNativeBeginTupleWrap", Address(&qapmNativeBeginTupleWrap)},
    {"fennicbrannoc", "qapmNativeEndTupleWrap", Address(&qapmNativeEndTupleWrap)},
    // "QDataMaster": analytics reports.
    {"QDataMaster", "qdm_get_uid", Address(&qdm_get_uid)},
    {"QDataMaster", "qdm_initialize", Address(&qdm_initialize)},
    {"QDataMaster", "qdm_enable_report", Address(&qdm_enable_report)},
    {"QDataMaster", "qdm_set_log", Address(&qdm_set_log)},
    {"QDataMaster", "qdm_set_user", Address(&qdm_set_user)},
    {"QDataMaster", "qdm_report_event", Address(&qdm_report_event)},
    {"QDataMaster", "qdm_report_login", Address(&qdm_report_login)},
    {"QDataMaster", "qdm_report_logout", Address(&qdm_report_logout)},
    {"QDataMaster", "qdm_report_pay", Address(&qdm_report_pay)},
    {"QDataMaster", "qdm_report_buy", Address(&qdm_report_buy)},
    {"QDataMaster", "qdm_report_consume", Address(&qdm_report_consume)},
    {"QDataMaster", "qdm_report_reward", Address(&qdm_report_reward)},
    {"QDataMaster", "qdm_report_upgrade", Address(&qdm_report_upgrade)},
    {"QDataMaster", "qdm_task_begin", Address(&qdm_task_begin)},
    {"QDataMaster", "qdm_task_end", Address(&qdm_task_end)},
    // "tessaly": the activity module's frame compression.
    {"tessaly", "TessalyNet_Compress", Address(&TessalyNet_Compress)},
    {"tessaly", "TessalyNet_UnCompress", Address(&TessalyNet_UnCompress)},
    {"tessaly", "TessalyNet_Free", Address(&TessalyNet_Free)},
};

struct State {
    std::mutex mutex;
    // Keys are (library, entry) pairs, so removing a name from one library leaves the same name in
    // another library alone. Being a set, it keeps one key however often an entry is removed.
    std::set<std::pair<std::string, std::string>, std::less<>> removed;
    // In order of arrival. It grows with each Record until ClearCalls or Reset empties it.
    std::vector<NativeCall> calls;
};

// A function-local static is built on first use, and that is thread-safe, so an entry called
// during static initialisation still finds a constructed State. S() itself takes no lock; its
// callers lock the mutex inside the object.
State& S() {
    static State state;
    return state;
}

}  // namespace

// Both names must match in the same row, by exact and case-sensitive text. For example, "ostrel"
// with "halvane_init" gives null, because that entry is listed under "halvane". An unknown
// library, an unknown entry and a removed entry all give the same null, so the caller cannot tell
// them apart.
void* NativeStandIns::Find(std::string_view library, std::string_view entry) {
    {
        // Held for the check of the removed set and released before the scan, which reads constant
        // data. An address handed out earlier stays callable after Remove, since removal is looked
        // at here and nowhere else.
        std::lock_guard lock(S().mutex);
        // The set stores strings, so both views are copied into a temporary pair to compare with
        // its keys.
        if (S().removed.contains(std::pair<std::string, std::string>(library, entry))) return nullptr;
    }
    // The first match wins, so a second row with the same library and name would never be reached.
    // Comparing a string_view with a C string compares the text, not the pointers.
    for (const Entry& e : kEntries) {
        if (library == e.library && entry == e.name) return e.address;
    }
    return nullptr;
}

// Collects names in table order. The rows of "halvane" stand in several separate blocks, so the
// scan must run to the end of the table and cannot stop when the library changes. Removed entries
// are still listed, because the removed set is not consulted. An unknown library gives an empty
// list.
std::vector<std::string> NativeStandIns::Entries(std::string_view library) {
    std::vector<std::string> names;
    for (const Entry& e : kEntries) {
        if (library == e.library) names.emplace_back(e.name);
    }
    return names;
}

// Hides the entry from later Find calls without touching the table. The names are not checked
// against the table, so a misspelt one is stored and simply has no effect.
void NativeStandIns::Remove(std::string_view library, std::string_view entry) {
    std::lock_guard lock(S().mutex);
    // Builds the stored strings from the views, so the caller's text may go away afterwards.
    S().removed.emplace(library, entry);
}

// Returns a copy made under the lock. The caller can walk through it while other threads go on
// recording, but it does not see calls made later.
std::vector<NativeCall> NativeStandIns::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

// Filters by entry name alone, whatever the library, and keeps the order of the log. With the log
// A, B, A, asking for A gives the first and third records; a name never called gives an empty
// list.
std::vector<NativeCall> NativeStandIns::Calls(std::string_view entry) {
    std::lock_guard lock(S().mutex);
    std::vector<NativeCall> out;
    std::copy_if(S().calls.begin(), S().calls.end(), std::back_inserter(out),
                 [&](const NativeCall& c) { return c.entry == entry; });
    return out;
}

// Empties the log only. Removed entries stay removed, which lets a test drop the records of its
// set-up steps and keep its other arrangements.
void NativeStandIns::ClearCalls() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
}

// Must not be called while this file's mutex is held: std::mutex is not recursive, so the second
// lock would never succeed.
void NativeStandIns::Record(std::string library, std::string entry, std::string detail) {
    std::lock_guard lock(S().mutex);
    // The strings arrive by value and are moved into the log, so a temporary is not copied again.
    // With several threads, the order of the log is the order in which they got the lock.
    S().calls.push_back({std::move(library), std::move(entry), std::move(detail)});
}

void NativeStandIns::Reset() {
    {
        std::lock_guard lock(S().mutex);
        S().removed.clear();
        S().calls.clear();
    }
    HalvaneStandIn::Reset();
    QdirStandIn::Reset();
    OstrelStandIn::Reset();
    HRobotStandIn::Reset();
    ConnectorStandIn::Reset();
    LockStepStandIn::Reset();
    AccountStandIn::Reset();
    VersionManagerStandIn::Reset();
    QDataMasterStandIn::Reset();
}

}  // namespace sdk

// The C interface of the publisher's native cloud libraries as far as the client calls them:
// "halvane" (cloud SDK), "ostrel" (its base layer) and "hrobot" (test robot). The client resolves
// every entry by library and name (Halvane::NativeLibrary); the declarations here give the exact
// signatures that both sides agree on. Texts are NUL-terminated 8-bit strings, records the
// big-endian bytes of the SDK's record format with a 32-bit length.
#pragma once

#include <cstdint>

extern "C" {

// --- Callbacks that the native side calls ---------------------------------------------------

// The object protocol: every named callback addresses a method of the object with that id.
typedef void (*DrovelSendMessageCallback)(std::uint64_t objectId, const char* functionName, const char* text);
typedef void (*DrovelSendStructCallback)(std::uint64_t objectId, const char* functionName, void* pointer);
typedef void (*DrovelSendResultCallback)(std::uint64_t objectId, const char* functionName, std::int32_t result);
typedef void (*DrovelSendResultStructCallback)(std::uint64_t objectId, const char* functionName,
                                               const std::uint8_t* resultBytes, std::int32_t resultLength);
typedef void (*DrovelSendBufferCallback)(std::uint64_t objectId, const char* functionName, const std::uint8_t* bytes,
                                         std::int32_t length);
typedef void (*DrovelSendResultBufferCallback)(std::uint64_t objectId, const char* functionName, std::int32_t result,
                                               const std::uint8_t* bytes, std::int32_t length);
typedef void (*DrovelSendResultStructBufferCallback)(std::uint64_t objectId, const char* functionName,
                                                     const std::uint8_t* resultBytes, std::int32_t resultLength,
                                                     const std::uint8_t* bytes, std::int32_t length);
typedef void (*DrovelSendVoidMethodCallback)(std::uint64_t objectId, std::int32_t methodId);

// A log line of the cloud SDK; may arrive on any thread of the native library.
typedef void (*DrovelLogCallback)(std::int32_t priority, const char* text);
// The network state changed (NotReachable 0, WWAN 1, WiFi 2, others 3).
typedef void (*OstrelNetworkChangedCallback)(std::int32_t state);

typedef void (*HRobotURLCallbackFn)(const char* url);
typedef void (*HRobotNoticeCallbackFn)();

// --- "halvane" ------------------------------------------------------------------------------

std::int32_t halvane_init(const std::uint8_t* info, std::int32_t length);
void halvane_setDrovelLogger(std::int32_t priority, DrovelLogCallback callback);
bool halvane_switchplugin(const char* pluginName);
void* halvane_get_connector_factory_instance();
void halvane_setUserInfo(const std::uint8_t* info, std::int32_t length);
std::int32_t halvane_utils_get_res_id(const char* resourceName, const char* typeName);
void halvane_quit();

// The directory service: the client's directory record, its pump, the connected flag and the three
// queries, each answered later through onSendResultBuffer ("OnQueryTreeProc" and the like).
bool halvane_qdir_initialize(const std::uint8_t* info, std::int32_t length);
void halvane_qdir_update();
bool halvane_qdir_isconnected();
std::int32_t halvane_qdir_queryall();
std::int32_t halvane_qdir_querytree(std::int32_t treeId);
std::int32_t halvane_qdir_queryleaf(std::int32_t treeId, std::int32_t leafId);

// --- "halvane": connector -------------------------------------------------------------------
// Every call names the connector by its object id. Sizes passed by pointer go in as the buffer's
// length and come back as the bytes written.

std::int32_t halvane_connector_Initialize(std::uint64_t objectId, std::int32_t type, bool manualUpdate,
                                          bool autoReconnect, bool autoLogin, const std::uint8_t* info,
                                          std::int32_t length);
std::int32_t halvane_connector_connect(std::uint64_t objectId, std::int32_t channel, const char* url, bool clearBuffer);
std::int32_t halvane_connector_relayconnect(std::uint64_t objectId);
std::int32_t halvane_connector_disconnect(std::uint64_t objectId);
bool halvane_connector_writeData(std::uint64_t objectId, const std::uint8_t* data, std::int32_t size, bool rawUdp);
bool halvane_connector_writeRoute(std::uint64_t objectId, const std::uint8_t* data, std::int32_t size,
                                  const std::uint8_t* route, std::int32_t routeLength);
bool halvane_connector_readData(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size, bool rawUdp);
void halvane_connector_set_userInfo(std::uint64_t objectId, const char* appId, std::int32_t channel, const char* openId,
                                    const char* token);
void halvane_connector_set_protocol_version(std::uint64_t objectId, std::int32_t headVersion, std::int32_t bodyVersion);
std::int32_t halvane_connector_set_clientType(std::uint64_t objectId, std::int32_t type);
void halvane_connector_setRouteInfo(std::uint64_t objectId, const std::uint8_t* route, std::int32_t length);
void halvane_connector_set_connectExtInt(std::uint64_t objectId, std::uint32_t value);
bool halvane_connector_get_connectedInfo(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size);
void* hfm_connector_get_factory_instance();

// --- "halvane": lock-step -------------------------------------------------------------------

bool halvane_lockstep_init(const std::uint8_t* info, std::int32_t length);
void halvane_lockstep_login(const std::uint8_t* access, std::int32_t length);
void halvane_lockstep_logout();
void halvane_lockstep_ready();
bool halvane_lockstep_input(const std::uint8_t* data, std::int32_t length, bool rawUdp, std::int32_t flag);
bool halvane_lockstep_send_broadcast(const std::uint8_t* data, std::int32_t length, bool rawUdp, std::int32_t flag);
bool halvane_lockstep_send_to_server(const std::uint8_t* data, std::int32_t length, bool rawUdp);
bool halvane_lockstep_popframe(std::uint8_t* buffer, std::int32_t* size);
void halvane_lockstep_seek(std::int32_t start, std::int32_t count, std::int32_t frameIntervalMs);
void halvane_lockstep_set_start_point(std::int32_t frameId);
std::int32_t halvane_lockstep_get_current_max_frameId();
void halvane_lockstep_get_speed(std::int32_t* udp, std::int32_t* tcp);
std::uint32_t halvane_lockstep_get_playerID();
bool halvane_lockstep_has_logined();
bool halvane_lockstep_has_started();
// The frame's delta time in units of 0.1 ms.
void halvane_lockstep_update(std::int32_t deltaTime);
bool halvane_lockstep_test_init_create_room(const char* url, const std::uint8_t* info, std::int32_t length);
bool halvane_lockstep_test_is_creating_room();
bool halvane_lockstep_test_finished_created_room();
bool halvane_lockstep_test_get_room_detail_info(std::uint8_t* buffer, std::int32_t* size);
void halvane_loackstep_test_update();

// --- "halvane": accounts --------------------------------------------------------------------

bool halvane_account_initialize(const std::uint8_t* info, std::int32_t length);
void halvane_account_login(std::uint64_t objectId, std::int32_t channel);
void halvane_account_logout(std::uint64_t objectId);
void halvane_account_refreshAtk(std::uint64_t objectId);
void halvane_account_reset();
std::int32_t halvane_account_getRecord(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size);
std::int32_t halvane_account_getAppId(std::uint64_t objectId, char* buffer, std::int32_t size, std::int32_t channel);
bool halvane_account_IsPlatformInstalled(std::int32_t channel);
bool halvane_account_IsPlatformSupportApi(std::int32_t channel);
std::int32_t halvane_none_account_initialize(const std::uint8_t* info, std::int32_t length);
void halvane_set_account_info(const char* appId, std::uint64_t uin, const char* password);
void halvane_custom_account_adapter_install();

// --- "ostrel" -------------------------------------------------------------------------------

void ostrel_target_vantor_enable_ui_update();
void ostrel_target_vantor_update();
std::int32_t ostrel_network_GetNetworkState();
void ostrel_network_SetNetworkChangedCallback(OstrelNetworkChangedCallback callback);
void addPlatformObject(std::uint64_t objectId, const char* className);
void removePlatformObject(std::uint64_t objectId);
void setDrovelSendMessageCallback(DrovelSendMessageCallback callback);
void setDrovelSendStructCallback(DrovelSendStructCallback callback);
void setDrovelSendResultCallback(DrovelSendResultCallback callback);
void setDrovelSendResultStructCallback(DrovelSendResultStructCallback callback);
void setDrovelSendBufferCallback(DrovelSendBufferCallback callback);
void setDrovelSendResultBufferCallback(DrovelSendResultBufferCallback callback);
void setDrovelSendResultStructBufferCallback(DrovelSendResultStructBufferCallback callback);
void setDrovelSendVoidMethodCallback(DrovelSendVoidMethodCallback callback);

// --- "hrobot" -------------------------------------------------------------------------------

void HRobot_Show(const char* param);
void HRobot_Close();
void HRobot_SetURLCallback(HRobotURLCallbackFn callback);
void HRobot_SetHRobotShowCallback(HRobotNoticeCallbackFn callback);
void HRobot_SetHRobotCloseCallback(HRobotNoticeCallbackFn callback);

}  // extern "C"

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

/*
 * Forwards static Java calls to sdk::JavaRegistry and passes Java's text messages to one script
 * function. The plain calls go straight through, so their failures leave as exceptions; each
 * Default form runs its plain twin inside OrDefault, which turns a failure into a log line and the
 * caller's default. In the other direction, Awake registers the message handler, HandleNative
 * calls what SetCallback stored, and OnDestroy removes both. The function and its target are the
 * only state held here.
 */
#include "core/NativeMgr.h"

#include <exception>
#include <utility>

#include "core/CLogger.h"
#include "lunex/Stack.h"
#include "sdk/JavaRegistry.h"

namespace Framework {

namespace {

// The call runs before OrDefault returns, which is what lets the Default forms capture their
// arguments by reference. Only std::exception and types derived from it become the default;
// anything else thrown still reaches the caller.
template <class R, class Call>
R OrDefault(const char* form, const std::string& clazz, const std::string& method, R defaultValue, Call&& call) {
    try {
        return call();
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("NativeMgr.") + form + " " + clazz + "." + method + " failed, answering the default: " +
                          e.what());
        return defaultValue;
    }
}

}  // namespace

void NativeMgr::Awake() {
    SingletonScenelet<NativeMgr>::Awake();
    // The lambda keeps a bare this, so the registration must not outlive the object; OnDestroy
    // removes it under the same name.
    RegisterMessage(HandleNativeMessage, [this](const std::string& message) { HandleNative(message); });
}

void NativeMgr::OnDestroy() {
    // Delivery is ended before the script references are released, and the base is torn down last,
    // the reverse of the order in Awake.
    UnregisterMessage(HandleNativeMessage);
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    SingletonScenelet<NativeMgr>::OnDestroy();
}

// Each call goes to the Java layer afresh: the class handle is made per call and kept by nobody.
void NativeMgr::CallStatic(const std::string& clazz, const std::string& method, const std::string& param) {
    sdk::JavaRegistry::CallStatic(clazz, method, param);
}

std::optional<std::string> NativeMgr::CallStaticString(const std::string& clazz, const std::string& method,
                                                       const std::string& param) {
    return sdk::JavaRegistry::CallStaticString(clazz, method, param);
}

std::int32_t NativeMgr::CallStaticInt(const std::string& clazz, const std::string& method, const std::string& param) {
    return sdk::JavaRegistry::CallStaticInt(clazz, method, param);
}

bool NativeMgr::CallStaticBool(const std::string& clazz, const std::string& method, const std::string& param) {
    return sdk::JavaRegistry::CallStaticBool(clazz, method, param);
}

std::int64_t NativeMgr::CallStaticLong(const std::string& clazz, const std::string& method, const std::string& param) {
    return sdk::JavaRegistry::CallStaticLong(clazz, method, param);
}

float NativeMgr::CallStaticFloat(const std::string& clazz, const std::string& method, const std::string& param) {
    return sdk::JavaRegistry::CallStaticFloat(clazz, method, param);
}

// A null from Java is an answer and not a failure: it comes back as an empty optional, and
// defaultValue is used only when the call throws.
std::optional<std::string> NativeMgr::CallStaticStringDefault(const std::string& clazz, const std::string& method,
                                                              const std::string& param,
                                                              const std::optional<std::string>& defaultValue) {
    return OrDefault<std::optional<std::string>>("CallStaticStringDefault", clazz, method, defaultValue,
                                                 [&] { return CallStaticString(clazz, method, param); });
}

// With a default of -1, a failed call and a Java method that really returns -1 look the same to
// the caller; only the log line tells them apart.
std::int32_t NativeMgr::CallStaticIntDefault(const std::string& clazz, const std::string& method,
                                             const std::string& param, std::int32_t defaultValue) {
    return OrDefault<std::int32_t>("CallStaticIntDefault", clazz, method, defaultValue,
                                   [&] { return CallStaticInt(clazz, method, param); });
}

bool NativeMgr::CallStaticBoolDefault(const std::string& clazz, const std::string& method, const std::string& param,
                                      bool defaultValue) {
    return OrDefault<bool>("CallStaticBoolDefault", clazz, method, defaultValue,
                           [&] { return CallStaticBool(clazz, method, param); });
}

std::int64_t NativeMgr::CallStaticLongDefault(const std::string& clazz, const std::string& method,
                                              const std::string& param, std::int64_t defaultValue) {
    return OrDefault<std::int64_t>("CallStaticLongDefault", clazz, method, defaultValue,
                                   [&] { return CallStaticLong(clazz, method, param); });
}

float NativeMgr::CallStaticFloatDefault(const std::string& clazz, const std::string& method, const std::string& param,
                                        float defaultValue) {
    return OrDefault<float>("CallStaticFloatDefault", clazz, method, defaultValue,
                            [&] { return CallStaticFloat(clazz, method, param); });
}

// Both members are replaced together, so a new function is never paired with the previous target.
// A null handler makes later messages go nowhere.
void NativeMgr::SetCallback(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    luaHandler_ = std::move(handler);
    luaHandlerTarget_ = std::move(handlerTarget);
}

void NativeMgr::HandleNative(const std::string& message) {
    // Held for the call: the handler may replace the callback while it runs.
    lunex::LuaFunctionPtr fn = luaHandler_;
    lunex::LuaTablePtr target = luaHandlerTarget_;
    if (!fn || !fn->IsAlive()) return;
    // A target that has died counts as no target, so the function then receives the message as its
    // first argument instead of its second.
    if (target && target->IsAlive()) {
        fn->Invoke<void>(target, message);
    } else {
        fn->Invoke<void>(message);
    }
}

}  // namespace Framework

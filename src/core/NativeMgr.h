// The client's one door to the phone's Java layer: static Java methods called by class and method
// name with one string argument, and text messages from Java handed to one script function.
//
// Java addresses the scene object that carries the bridge with the method name "HandleNative"
// through the engine's native-to-scene message delivery. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Singleton.h"
#include "lunex/LuaRef.h"

namespace Framework {

class NativeMgr : public SingletonScenelet<NativeMgr> {
    KIV_TYPE(NativeMgr, SingletonScenelet<NativeMgr>, "Framework.NativeMgr")

    // The message name Java sends to the bridge's scene object.
    static constexpr const char* HandleNativeMessage = "HandleNative";

    void Awake() override;
    void OnDestroy() override;

    // The plain forms: a Java failure (missing class or method, a rejected argument, an exception
    // thrown in Java) reaches the caller as sdk::JavaException.
    void CallStatic(const std::string& clazz, const std::string& method, const std::string& param);
    // None when Java returns null.
    std::optional<std::string> CallStaticString(const std::string& clazz, const std::string& method,
                                                const std::string& param);
    std::int32_t CallStaticInt(const std::string& clazz, const std::string& method, const std::string& param);
    bool CallStaticBool(const std::string& clazz, const std::string& method, const std::string& param);
    std::int64_t CallStaticLong(const std::string& clazz, const std::string& method, const std::string& param);
    float CallStaticFloat(const std::string& clazz, const std::string& method, const std::string& param);

    // The forms with a default: what the plain form returns, or `defaultValue` when the Java call
    // fails (the failure is logged at error level). Callers pass the default as the answer that
    // means "no answer came".
    std::optional<std::string> CallStaticStringDefault(const std::string& clazz, const std::string& method,
                                                       const std::string& param,
                                                       const std::optional<std::string>& defaultValue);
    std::int32_t CallStaticIntDefault(const std::string& clazz, const std::string& method, const std::string& param,
                                      std::int32_t defaultValue);
    bool CallStaticBoolDefault(const std::string& clazz, const std::string& method, const std::string& param,
                               bool defaultValue);
    std::int64_t CallStaticLongDefault(const std::string& clazz, const std::string& method, const std::string& param,
                                       std::int64_t defaultValue);
    float CallStaticFloatDefault(const std::string& clazz, const std::string& method, const std::string& param,
                                 float defaultValue);

    // Replaces the receiver of Java's messages; no function stops the delivery.
    void SetCallback(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    // Calls the stored function with (target, message) or (message); nothing without a live
    // function. A script error reaches the caller.
    void HandleNative(const std::string& message);

private:
    lunex::LuaFunctionPtr luaHandler_;
    lunex::LuaTablePtr luaHandlerTarget_;
};

}  // namespace Framework

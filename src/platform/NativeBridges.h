// Small static bridges to the platform: analytics events and two commands for the maker's Java
// channel SDK, the SDK type from the application manifest's meta-data, and one script function
// that hears the engine's low-memory warning. The Java calls pass one JSON object as their string;
// failures of the Java side reach the caller as sdk::JavaException.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lunex/LuaRef.h"

namespace Framework {

class UniskMgr {
public:
    // The maker's channel-SDK class and its manifest-metadata class (Java full names).
    static constexpr const char* kChannelSdkClass = "com.kiv.unisk.ChannelSdk";

    // {"eventId":…,"properties":…,"isFlush":true|false}; properties travel as a JSON string.
    static void sensorsTrack(const std::string& eventId, const std::string& properties, bool isFlush);
    static void hideTransition();
    // The Java method's answer as it comes (none for Java's null).
    static std::optional<std::string> getDevJson();

    // The class name, set on first use.
    static const std::string& clazz();
};

}  // namespace Framework

namespace Kiv {

class SDKUtil {
public:
    static constexpr const char* kManifestClass = "com.kiv.unisk.ManifestMetaData";
    // getIntMetaData with {"key":"sdkType"}.
    static std::int32_t getSDKType();
};

// One script listener for the low-memory warning; a new one replaces the old.
class MemoryWarning {
public:
    // A missing or released function does nothing; `funSelf` may be null.
    static void AddListener(lunex::LuaFunctionPtr fun, lunex::LuaTablePtr funSelf);
    static void RemoveListener();
    // The engine's warning: callback(self), or callback() without a self. A script error reaches
    // the code that raised the warning.
    static void OnLowMemory();
};

}  // namespace Kiv

/*
 * Binds each Java method name to a lambda in the registry, so the answers live in those closures
 * and this class keeps no state of its own.
 */
#include "sdk/ChannelSdkStandIn.h"

#include <nlohmann/json.hpp>

#include "sdk/JavaRegistry.h"

namespace sdk {

void ChannelSdkStandIn::Install(std::int32_t sdkType) {
    JavaRegistry::Register(kChannelClass, "sensorsTrack", [](const std::string&) {});
    JavaRegistry::Register(kChannelClass, "hideTransition", [](const std::string&) {});
    JavaRegistry::Register(kChannelClass, "getDevJson",
                           [](const std::string&) { return std::string(R"({"device":"stand-in"})"); });
    JavaRegistry::Register(kManifestClass, "getIntMetaData", [sdkType](const std::string& param) -> std::int32_t {
        // With exceptions off, malformed text gives a discarded value that fails is_object, so it
        // ends in the same JSONException as a missing key.
        const auto json = nlohmann::json::parse(param, nullptr, false);
        if (!json.is_object() || !json.contains("key") || !json["key"].is_string()) {
            throw JavaException("org.json.JSONException", "no key in " + param);
        }
        return json["key"] == "sdkType" ? sdkType : 0;
    });
}

}  // namespace sdk

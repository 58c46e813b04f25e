// The activity module's remote configuration: the rule that applies to the player (on or off), the
// broker for the rest of the login, the function switches, the program-asset files with their
// digests and sizes, and the groups that list them. Parse logs (and reports, where the failure is
// the service's) each reason a configuration is unusable; a value of the wrong JSON type where a
// number or a list must stand throws std::invalid_argument, as the whole answer is then undecodable.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Type.h"

namespace com::quorrel::tessaly {

// Scripts hold it as an object of its own class, with no members of their own.
class RemoteConfig : public engine::Typed {
    KIV_TYPE(RemoteConfig, engine::Typed, "com.quorrel.tessaly.RemoteConfig")
public:
    struct AssetInfo {
        std::string name;  // the last path part of the URL
        std::string url;
        std::string md5;
        std::int32_t size = 0;
        // name + " " + url
        std::string ToString() const;
    };
    using AssetInfoPtr = std::shared_ptr<AssetInfo>;

    RemoteConfig() = default;
    // Parses the response text.
    explicit RemoteConfig(const std::string& response);
    void Parse(const std::string& text);

    bool GetFunctionSwitch(const std::string& name) const;
    // Null when the configuration names no such file.
    AssetInfoPtr GetAssetInfo(const std::string& name) const;

    std::int32_t ruleId = 0;
    std::string remark;
    bool totalSwitch = false;
    bool isDebug = false;
    bool isNetLog = false;
    bool isShowLogo = false;
    std::int32_t netLogLevel = 0;
    std::string brokerHost;
    std::int32_t brokerPort = 0;
    std::string brokerAlternateIp1, brokerAlternateIp2;
    std::map<std::string, bool> functionSwitchDict;
    std::map<std::string, std::vector<AssetInfoPtr>> assetInfoListDict;
    // The groups' names in the order "dependency" lists them: the order they load in.
    std::vector<std::string> groupOrder;
    std::map<std::string, AssetInfoPtr> assetInfoDict;
    bool IsEmpty = false;
    bool IsError = false;
};

}  // namespace com::quorrel::tessaly

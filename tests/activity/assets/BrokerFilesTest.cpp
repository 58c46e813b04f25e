// kiv-broker's file service against the module: the configuration it writes parses into groups
// whose files the module downloads, checks against the broker's salted digests and loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "activity/AssetManager.h"
#include "kiv-broker/AssetFolder.h"
#include "pack/BundleWriter.h"
#include "AssetTestSupport.h"

namespace activity_asset_test {
namespace {

namespace fs = std::filesystem;

// Real bundles are written to a folder, described by the broker's file service and then consumed
// by the module. The broker's group members are merged into a minimal configuration, the module
// parses it, and each group is downloaded and loaded over HTTP. Reading the scripts back shows
// that the bytes survive the whole way.
class BrokerFiles : public AssetTest {
protected:
    void Write(const std::string& name, const std::string& bundleName, const std::string& script) {
        std::string error;
        // A failed assertion in a helper returns from the helper only, so the test goes on; the
        // streamed error tells which write failed.
        ASSERT_TRUE(kivpack::WriteBundle(dir.path() / "served" / name, bundleName,
                                         {{"assets/lua/" + bundleName + ".lua.bytes", "text",
                                           std::vector<std::uint8_t>(script.begin(), script.end()), nullptr}},
                                         error))
            << error;
    }
};

TEST_F(BrokerFiles, TheBrokersGroupsDownloadCheckedAgainstItsDigestsAndLoad) {
    Write("first/main_lua.bundle", "main", "return 'main'");
    Write("first/util_lua.bundle", "util", "return 'util'");
    Write("second/extra_lua.bundle", "extra", "return 'extra'");
    // The broker must salt its digests with the module's own file salt, or the downloads would
    // fail their check.
    kivbroker::AssetFolder folder((dir.path() / "served").string(), TessalySettings::Deployment().fileSalt);
    Json text = Json::parse(R"({"isDebug":0,"id":7,"remark":"r","totalSwitch":1,"function_switch":"",
        "isNetLog":0,"log_level":"3","ip":"127.0.0.1","port":1,"cap_ip1":"127.0.0.1","cap_ip2":"127.0.0.1"})");
    text.update(Json::parse(folder.ConfigMembers({{"first", {"first/main_lua.bundle", "first/util_lua.bundle"}},
                                                  {"second", {"second/extra_lua.bundle"}}})
                                .dump()));
    auto config = std::make_shared<RemoteConfig>();
    config->Parse(text.dump());
    ASSERT_FALSE(config->IsError);
    DelegateAggregator::SetGetRemoteConfigDelegate([config] { return config; });
    CacheManager::Initialize();
    AssetManager::Initialize();

    for (const char* group : {"first", "second"}) {
        // An empty optional means the callback has not come yet, which keeps waiting apart from a
        // failed load.
        std::optional<bool> ok;
        AssetManager::LoadProgramAssetList(group, config->assetInfoListDict.at(group), [&](auto&, auto&, bool loaded) { ok = loaded; });
        ASSERT_TRUE(FramesUntil([&] { return ok.has_value(); })) << group;
        EXPECT_TRUE(*ok) << group;
    }
    for (const char* script : {"main", "util", "extra"}) {
        // Scripts are asked for by name, without the folder or the bundle: "main" comes from
        // first/main_lua.bundle.
        const auto bytes = AssetManager::GetLuaBytes(script);
        ASSERT_TRUE(bytes) << script;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "return '" + std::string(script) + "'");
    }
    // A single hit shows that the first download passed, since a refused file would be requested
    // again.
    EXPECT_EQ(folder.Hits("first/main_lua.bundle"), 1);
    EXPECT_EQ(Reports(ErrorCode::MD5_VALIDATE_FAILED), 0);
    EXPECT_TRUE(CacheManager::IsProgramAssetExists(config->assetInfoListDict.at("first")));
}

}  // namespace
}  // namespace activity_asset_test

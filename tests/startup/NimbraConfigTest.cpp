/*
 * Checks which game record a branch name and URL type select: id, key, update host, directory host
 * and channel. SetUp reads the expected ids, keys and hosts from a JSON file, while the channel
 * numbers stand in the case table. One test calls the static ConfigFor directly; the other sets
 * branch and type on the GameConstParser singleton and goes through GetConfig. That parser
 * outlives a test, so it is reloaded before and after use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "startup/GameConstParser.h"
#include "startup/NimbraConfig.h"
#include "startup/StartupTestSupport.h"

using Framework::EGameConfigUrlType;
using Framework::NimbraConfig;
using Framework::NimbraConfigMgr;

namespace {

// Holds no channel, since that depends on the branch and URL type too: the test record has 1500
// for release/month-1 with type 0, but 1271 with type 1.
struct Env {
    std::int64_t id;
    std::string key, update, dir;
};

class NimbraConfigTest : public kivtest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        std::ifstream in(KIV_NIMBRA_RECORDS_FILE);
        // An unreadable file makes parse throw, and at() throws on a missing name, so bad input
        // fails the set-up instead of giving empty expectations.
        const nlohmann::json j = nlohmann::json::parse(in);
        auto env = [&](const char* name) {
            const auto& e = j.at(name);
            return Env{e.at("gameId").get<std::int64_t>(), e.at("gameKey").get<std::string>(),
                       e.at("updateHost").get<std::string>(), e.at("dirHost").get<std::string>()};
        };
        test = env("test");
        live = env("live");
        // Shares id and key with live and differs in the two hosts, so only the URL checks can
        // tell a live record from a pre one.
        pre = Env{live.id, live.key, j.at("livePre").at("updateHost").get<std::string>(),
                  j.at("livePre").at("dirHost").get<std::string>()};
    }
    Env test, live, pre;
};

TEST_F(NimbraConfigTest, RecordPerBranchAndEnvironment) {
    struct Case {
        const char* branch;
        // A plain int, so the table can also hold numbers such as -1, 3 and 7, for which no record
        // is expected.
        int urlType;
        const Env* env;  // null: no record
        std::uint32_t channel;
    };
    // Types 2 and 6 give channel 1313 on the four branches that have them; develop and release/1
    // have records for 0 and 1 alone. For example, release/weekly-2 gives the test record with
    // 1717 for type 0, and the pre record with 1313 for type 6. "Develop" has no record although
    // "develop" does, so case counts.
    const Case cases[] = {
        {"release/month-1", 0, &test, 1500}, {"release/month-1", 1, &test, 1271}, {"release/month-1", 2, &live, 1313},
        {"release/month-1", 6, &pre, 1313},  {"release/weekly-1", 0, &test, 1498}, {"release/weekly-1", 1, &test, 1492},
        {"release/weekly-1", 2, &live, 1313}, {"release/weekly-1", 6, &pre, 1313}, {"release/weekly-2", 0, &test, 1717},
        {"release/weekly-2", 1, &test, 1492}, {"release/weekly-2", 2, &live, 1313}, {"release/weekly-2", 6, &pre, 1313},
        {"hotfix/1", 0, &test, 1255},        {"hotfix/1", 1, &test, 1492},         {"hotfix/1", 2, &live, 1313},
        {"hotfix/1", 6, &pre, 1313},         {"develop", 0, &test, 1233},          {"develop", 1, &test, 1271},
        {"develop", 2, nullptr, 0},          {"develop", 6, nullptr, 0},           {"release/1", 0, &test, 1287},
        {"release/1", 1, &test, 1271},       {"release/1", 2, nullptr, 0},         {"release/1", 6, nullptr, 0},
        {"release/month-1", 3, nullptr, 0},  {"release/month-1", 7, nullptr, 0},   {"hotfix/1", -1, nullptr, 0},
        {"tw/month", 0, nullptr, 0},         {"tw/month", 2, nullptr, 0},          {"jp/develop", 1, nullptr, 0},
        {"Develop", 0, nullptr, 0},          {"", 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto config = NimbraConfigMgr::ConfigFor(c.branch, static_cast<EGameConfigUrlType>(c.urlType));
        const std::string label = std::string(c.branch) + " / " + std::to_string(c.urlType);
        if (c.env == nullptr) {
            EXPECT_EQ(config, nullptr) << label;
            continue;
        }
        // Must be an ASSERT, as the checks below dereference config; a missing record therefore
        // ends the whole loop.
        ASSERT_NE(config, nullptr) << label;
        EXPECT_EQ(config->GameId(), c.env->id) << label;
        EXPECT_EQ(config->GameKey(), c.env->key) << label;
        EXPECT_EQ(config->GameUpdateUrl(), c.env->update) << label;
        EXPECT_EQ(config->GameQDirUrl(), c.env->dir) << label;
        EXPECT_EQ(config->UpdateChannelId(), c.channel) << label;
    }
    // If both records had the same id, the GameId checks above could not notice a mix-up.
    EXPECT_NE(test.id, live.id);
}

TEST_F(NimbraConfigTest, GetConfigFollowsTheBuildConfigurationAndLogsAMiss) {
    auto& parser = Framework::GameConstParser::Instance();
    parser.ReLoadFile();
    parser.SetGameConfigBranchName("hotfix/1");
    parser.SetGameConfigUrlType(EGameConfigUrlType::Dis);
    auto a = NimbraConfigMgr::Instance().GetConfig();
    auto b = NimbraConfigMgr::Instance().GetConfig();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get()) << "a new record on each call";
    EXPECT_EQ(a->GameKey(), b->GameKey());
    EXPECT_EQ(a->GameId(), live.id);

    parser.SetGameConfigBranchName("develop");
    EXPECT_EQ(NimbraConfigMgr::Instance().GetConfig(), nullptr);
    // A miss gives the caller null and one entry of type Log, not Error, even though its text
    // begins with "Error!".
    EXPECT_EQ(log->Count(engine::LogType::Log,
                         "Error! config == null in NimbraConfig GetConfig, branchName == develop, EGameConfigUrlType == Dis"),
              1);
    // 3 is printed as a number where Dis was printed by name, so the message stays useful for a
    // value without a name.
    parser.SetGameConfigUrlType(static_cast<EGameConfigUrlType>(3));
    EXPECT_EQ(NimbraConfigMgr::Instance().GetConfig(), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Log, "branchName == develop, EGameConfigUrlType == 3"), 1);

    // The live record was fetched earlier in this test, so its key had a chance to be logged.
    for (const auto& e : log->Entries()) {
        EXPECT_EQ(e.message.find(live.key), std::string::npos) << "a game key reached the log: " << e.message;
    }
    // Drops the branch and URL type set above, which would otherwise carry over into later tests.
    parser.ReLoadFile();
}

}  // namespace

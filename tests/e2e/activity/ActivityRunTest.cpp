// kiv-client runs the activity sample (samples/activity) against the kiv-broker program, both as
// the programs they are: the bootstrap starts the module, signs in with a role, and the module
// fetches its configuration, connects the broker, downloads its group and runs the group's entry
// script, which calls the broker, shows its panel under the game's root and reports the group
// ready; the bootstrap then logs out, signs in again and quits.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using Program = kivtest::ChildProcess;

// kiv-broker takes the build's fixed test endpoints, which another run of this test on the same
// machine may hold for a while: it is started again until it listens.
std::unique_ptr<Program> StartBroker() {
    for (int attempt = 0; attempt < 90; ++attempt) {
        auto broker = std::make_unique<Program>(std::vector<std::string>{std::string(KIV_BUILD_DIR) + "/tools/kiv-broker"});
        if (broker->ReadUntil("kiv-broker: ready")) return broker;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return nullptr;
}

TEST(ActivityRun, TheSampleGetsReadyShowsItsPanelLogsOutAndGetsReadyAgain) {
    kivtest::TempDir dir;
    const std::unique_ptr<Program> broker = StartBroker();
    ASSERT_TRUE(broker) << "kiv-broker could not listen on the build's test endpoints";

    Program client({std::string(KIV_BUILD_DIR) + "/app/kiv-client", "--package",
                    std::string(KIV_BUILD_DIR) + "/package/activity", "--data", (dir.path() / "data").string(),
                    "--seconds", "40"});
    EXPECT_EQ(client.Finish(), 0);
    const std::string out = client.All();

    // Each login: the group's files, the broker's answer to the entry script, the group ready, an
    // empty status and one panel under the game's root.
    const struct {
        const char* pattern;
        std::size_t count;
    } rows[] = {
        {R"(\[activity\] login [12]$)", 2},
        {R"(\[activity\] message \{"type":"assetLoadComplete","name":"main"\}$)", 2},
        {R"(\[activity\] message \{"type":"activityList","content":"\{\\"ret\\":0,\\"activities\\":\[\{\\"id\\":1,\\"title\\":\\"Spring festival\\"\}\]\}"\}$)", 2},
        {R"(\[activity\] message \{"type":"tessalyReady","content":"main"\}$)", 2},
        {R"(\[activity\] status of main: ""$)", 2},
        {R"(\[activity\] panel ActivityPanel under UIROOT$)", 2},
        {R"(\[activity\] logged out, role now ""$)", 1},
        {R"(\[activity\] done after 2 logins$)", 1},
        {R"(not ready in time)", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(client.Matching(row.pattern).size(), row.count) << row.pattern << "\n" << out;
    }
    EXPECT_TRUE(client.Before("[activity] login 1", R"([activity] message {"type":"tessalyReady")")) << out;
    EXPECT_TRUE(client.Before(R"([activity] message {"type":"tessalyReady")", "[activity] logged out")) << out;
    EXPECT_TRUE(client.Before("[activity] logged out", "[activity] login 2")) << out;

    // The broker saw a fresh configuration request for the second login, both logins and both
    // script calls; the report port got the report that the entry scripts ran ("执行Lua了",
    // escaped by the module's JSON writer) once per login.
    broker->Kill(SIGTERM);
    broker->Finish();
    const std::string served = broker->All();
    EXPECT_EQ(broker->Matching(R"(^broker \d+ cmd_id 7000 )").size(), 2u) << served;
    EXPECT_EQ(broker->Matching(R"(^broker \d+ cmd_id 1001 )").size(), 2u) << served;
    EXPECT_EQ(broker->Matching(R"(^broker \d+ cmd_id 9000 )").size(), 2u) << served;
    EXPECT_EQ(broker->Matching(R"(^\d+ \{.*\[TEST\]\\\\u6267\\\\u884cLua\\\\u4e86\|)").size(), 2u) << served;
}

}  // namespace

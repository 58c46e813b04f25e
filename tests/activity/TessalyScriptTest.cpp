// The activity module's facade from a game script in a state bound as the script host binds it:
// start-up in the test environment with debug on, the panel root, the status text, the settings
// properties, and the binding's count and constructor errors.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "activity/DelegateAggregator.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/Diagnostics.h"
#include "engine/WallClock.h"
#include "kiv-broker/Broker.h"
#include "../bindings/BindingsTestSupport.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace {

using namespace com::quorrel::tessaly;

class ActivityScript : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Reset();
        // 2026-05-04 10:00:00 local (UTC+2).
        engine::WallClock::SetManual(1777881600000, 120);
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        engine::WallClock::Real();
        Reset();
        EngineTest::TearDown();
    }
    static void Reset() {
        activity_test::ResetActivityModule();
    }
    std::string Run(const std::string& code) { return kivtest::ScriptError(*L, code); }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(ActivityScript, AGameScriptStartsTheModuleAndReadsItsRootAndStatus) {
    ASSERT_EQ(Run(R"(
        local Tessaly = com.quorrel.tessaly.Tessaly
        tessaly = Tessaly.Instance
        tessaly.IsDebug = true
        tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
        tessaly:Init(Vector2.New(640, 480), true, "NoGameRoot")
        root = tessaly:GetPanelRoot()
        status = tessaly:GetStatus("g")
        switched = tessaly:GetStatus("g", "shop")
        tessaly.EnableLogger = false
        tessaly.Version = 12
    )"),
              "");
    EXPECT_EQ(Eval("root.name"), "TessalySceneNode");
    EXPECT_EQ(Eval("root == tessaly:GetSceneNode()"), "true");
    EXPECT_EQ(Eval("com.quorrel.tessaly.Tessaly.Instance == tessaly"), "true");
    EXPECT_EQ(Eval("status"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    EXPECT_EQ(Eval("switched"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    EXPECT_EQ(Eval("tessaly.IsDebug and tessaly.UseHttps"), "true");
    EXPECT_EQ(Eval("tessaly.Version"), "12");
    EXPECT_TRUE(Logger::Enable);
    EXPECT_FALSE(TessalySettings::IsProductEnvironment);

    std::ifstream in(LocalDirectoryHelper::GetLogFolderPath() + "/log-2026-05-04.log", std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    const std::string record = "2  2026-05-04 10:00:00:000\n<color=#0000ff>Tessaly Init " + Tessaly::GetSystemInfo() +
                               "</color>\n";
    EXPECT_EQ(file.substr(0, record.size()), record);
}

TEST_F(ActivityScript, WrongArgumentsRaiseTheFacadesOwnErrors) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"t:GetStatus()", "invalid arguments to method: com.quorrel.tessaly.Tessaly.GetStatus"},
        {"t:GetStatus('g', 'a', 'b')", "invalid arguments to method: com.quorrel.tessaly.Tessaly.GetStatus"},
        {"t:ReportError()", "invalid arguments to method: com.quorrel.tessaly.Tessaly.ReportError"},
        {"t:ReportError('e', 1, 2)", "invalid arguments to method: com.quorrel.tessaly.Tessaly.ReportError"},
        {"com.quorrel.tessaly.Tessaly.New(1)", "invalid arguments to ctor method: com.quorrel.tessaly.Tessaly.New"},
        {"t:Init(Vector2.New(1, 1), false)", "no overload for method takes '"},
    };
    ASSERT_EQ(Run("t = com.quorrel.tessaly.Tessaly.Instance"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(Run(c.code).find(c.error), std::string::npos) << Run(c.code);
    }
    // Reports with their code or without one go nowhere until a report connection exists.
    EXPECT_EQ(Run("t:ReportError('e') t:ReportError('e', 5) t:Report('c', 1, 2)"), "");
    // A facade of its own is independent of the single one.
    EXPECT_EQ(Eval("com.quorrel.tessaly.Tessaly.New() ~= t"), "true");
}

TEST_F(ActivityScript, AGameScriptSignsInAndItsErrorReportReachesTheReportService) {
    kivbroker::Broker broker;
    TessalyDeploymentValues values = TessalySettings::Deployment();
    values.test.obelHost = "127.0.0.1";
    values.test.obelPort = broker.Port();
    values.signSalt = "saltsalt123";
    TessalySettings::SetDeploymentForTesting(values);
    ASSERT_EQ(Run(R"(
        tessaly = com.quorrel.tessaly.Tessaly.Instance
        tessaly:Init(Vector2.New(1280, 720), false, "NoGameRoot")
        local data = System.Collections.Generic.Dictionary_string_string.New()
        for key, value in pairs({sOpenId = "open1", sArea = "2", sPartition = "3", sPlatID = "1",
                                 sRoleId = "role9", sAppId = "app7", sAccessToken = "t"}) do
            data:Add(key, value)
        end
        tessaly:SetUserData(data)
        version = data:get_Item("sSdkVersion")
        sign = tessaly:GetUserData():get_Item("sSign")
        found, missing = data:TryGetValue("nothing", nil)
        hasOpenId, openId = data:TryGetValue("sOpenId", nil)
    )"),
              "");
    EXPECT_EQ(Eval("sign"), "8C13C1C984C2637A18871BBBE1E85C64");
    EXPECT_EQ(Eval("version"), "KRV-Android-1");
    EXPECT_EQ(Eval("found"), "false");
    EXPECT_EQ(Eval("tostring(hasOpenId) .. openId"), "trueopen1");
    // A key that is already there is the dictionary's own error.
    EXPECT_NE(Run("local d = System.Collections.Generic.Dictionary_string_string.New() d:Add('k', 'v') d:Add('k', 'w')")
                  .find("already there"),
              std::string::npos);

    // The first report may be made while the connection is still being set up.
    ASSERT_EQ(Run(R"(tessaly:ReportError("boom", 1356000))"), "");
    for (int i = 0; i < 500 && broker.Packets().empty(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto packets = broker.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].packet["cmd_id"], 5000);
    const auto body = kivbroker::Json::parse(packets[0].packet["body"].get<std::string>());
    EXPECT_EQ(body["str_openid"], "open1");
    EXPECT_EQ(body["str_respara"].get<std::string>().rfind("[TEST]boom|TessalyVersion=6&", 0), 0u);
    EXPECT_EQ(body["extend"][0]["value"], "1356000");
    EXPECT_EQ(body["extend"][1]["value"], "0");
    EXPECT_EQ(body["extend"][2]["value"], "1");
}

}  // namespace

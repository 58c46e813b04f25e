// Messages between game and module on the facade: the status read before the game's callback, the
// JSON callback preferred to the dictionary one, messages read into text members, failures logged
// and reported to the report service (kiv-broker) with the status kept, the game's delegates with
// and without a delegate, the default currency, the command text and the token refresh.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/Image.h"
#include "engine/SceneObject.h"
#include "kiv-broker/Broker.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"

namespace {

using namespace com::quorrel::tessaly;
using Entries = std::vector<lunex::StringDictionary::Entry>;

// Runs each test between two resets of the module's process-wide state, and collects error-level
// log messages in `errors`, so a test can check for silence as well as for failures.
class GameMessages : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        activity_test::ResetActivityModule();
        // Installed after the reset, because the reset also covers the logger.
        Logger::HandleLog = [this](const std::string& m, const std::string&, int level) {
            if (level == Logger::ERROR) errors.push_back(m);
        };
    }
    void TearDown() override {
        // Undone in reverse order of SetUp: the module is reset while the engine fixture is still
        // up.
        activity_test::ResetActivityModule();
        EngineTest::TearDown();
    }

    // A separate facade object for each test; the failure test below uses the process-wide
    // instance instead.
    Tessaly t;
    std::vector<std::string> errors;
};

// The callback reads the status while it runs, which is what checks the order: if the status
// changed only afterwards, the first entry could not hold the loading text.
TEST_F(GameMessages, TheStatusChangesBeforeTheGameHearsAndOnlyTheJsonCallbackRunsWhenBothAreSet) {
    std::vector<std::pair<std::string, std::string>> heard;  // text, status seen inside the callback
    int dictionaryCalls = 0;
    t.SetGameCallback([&](const std::shared_ptr<lunex::StringDictionary>&) { ++dictionaryCalls; });
    t.SetJsonGameCallback([&](std::string_view json) { heard.emplace_back(json, t.GetStatus("g")); });

    // This message names its group in `name`, the next one in `content`. The array member is no
    // obstacle, and the game gets the text exactly as passed, down to the spaces in the second
    // message.
    t.CallGame(R"({"type":"assetLoadComplete","name":"g","extra":[1]})");
    t.CallGame(R"({ "type" : "tessalyReady", "content" : "g" })");
    // Another content of the error type changes nothing and still reaches the game.
    t.CallGame(R"({"type":"tessalyError","content":"other"})");
    // A message without a type still reaches the game and logs no error.
    t.CallGame(R"({"no":"type"})");

    const std::string loading = "资源尚未准备好，请稍后再来~~(Error:Data Loading)";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {R"({"type":"assetLoadComplete","name":"g","extra":[1]})", loading},
        {R"({ "type" : "tessalyReady", "content" : "g" })", ""},
        {R"({"type":"tessalyError","content":"other"})", ""},
        {R"({"no":"type"})", ""},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(dictionaryCalls, 0);
    EXPECT_TRUE(errors.empty());
}

// The dictionary keeps text members and turns null into an empty text, while the number and the
// object are dropped. The order is that of the message, z before a, not a sorted one.
TEST_F(GameMessages, TheDictionaryCallbackGetsTheTextMembersInTheirOrder) {
    std::vector<Entries> heard;
    t.SetGameCallback([&](const std::shared_ptr<lunex::StringDictionary>& d) { heard.push_back(d->Entries()); });
    t.CallGame(R"({"z":"1","a":null,"n":5,"type":"tessalyFailed","content":"\u6587","o":{}})");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (Entries{{"z", "1"}, {"a", ""}, {"type", "tessalyFailed"}, {"content", "文"}}));

    // Unlike the callback's dictionary, this result keeps members that are neither text nor null,
    // as names without a value.
    EXPECT_EQ(Tessaly::DeserializeJson(R"({"s":"x","n":null,"i":1,"b":true,"a":[],"o":{}})"),
              (TextDictionary{{"s", "x"}, {"n", ""}, {"i", std::nullopt}, {"b", std::nullopt}, {"a", std::nullopt},
                              {"o", std::nullopt}}));
    // Empty input, an array, a bare text and a cut-off object: the top level must be one complete
    // object.
    for (const char* bad : {"", "[1]", "\"text\"", "{\"a\":"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Tessaly::DeserializeJson(bad), std::invalid_argument);
    }
}

TEST_F(GameMessages, FailuresAreLoggedAndReportedAndAStatusAlreadyReadStays) {
    kivbroker::Broker broker;
    TessalyDeploymentValues values = TessalySettings::Deployment();
    // The settings must point to the local broker before Init, so that the reports arrive where
    // the test can read them.
    values.test.obelHost = "127.0.0.1";
    values.test.obelPort = broker.Port();
    TessalySettings::SetDeploymentForTesting(values);
    Tessaly& facade = Tessaly::Instance();
    facade.Init({1280, 720}, false, "");
    // Records go out for a signed-in player only.
    facade.GetUserData()->set_sOpenId("open1");
    // Set again after Init, so errors are collected here whatever Init does with the hook.
    Logger::HandleLog = [this](const std::string& m, const std::string&, int level) {
        if (level == Logger::ERROR) errors.push_back(m);
    };
    std::vector<std::string> heard;
    facade.SetJsonGameCallback([&](std::string_view json) {
        // Recorded before the throw, so the failing call still counts as heard.
        heard.emplace_back(json);
        if (json.find("boom") != std::string_view::npos) throw std::runtime_error("the game failed");
    });

    struct Row {
        const char* json;
        bool heard;
    };
    // The first three rows fail before the game is called; the last one reaches the callback,
    // which throws on "boom". Each row must log exactly one error.
    const Row rows[] = {
        {"not json", false},
        {R"(["type"])", false},
        {R"({"type":"assetLoadError"})", false},  // the group member is missing
        {R"({"type":"assetLoadError","name":"g","boom":"1"})", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        // `heard` grows over all rows, so each row is judged by its increase; `errors` is emptied
        // instead.
        const std::size_t before = heard.size();
        errors.clear();
        facade.CallGame(row.json);
        EXPECT_EQ(heard.size(), before + (row.heard ? 1 : 0));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with("Lua发送消息,游戏回调发生异常, ")) << errors[0];
    }
    // The failed callback's status effect stays.
    EXPECT_EQ(facade.GetStatus("g"), "资源尚未准备好，请稍后再来~~(Error:Asset Failed)");

    // Two records per failure: the counted message and the detail with the text as received.
    std::vector<kivbroker::Json> reports;
    // Reports arrive asynchronously, so frames are run until 4 rows * 2 records = 8 are there. The
    // limit is 1000 rounds with a 5 ms pause each, at least 5 seconds before the test gives up.
    for (int i = 0; i < 1000 && reports.size() < 8; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Rebuilt in each round, because the loop goes through the broker's packets from the start
        // again.
        reports.clear();
        for (const auto& p : broker.Packets()) {
            // The body is JSON text inside the packet's JSON and needs a second parse.
            if (p.packet["cmd_id"] == 5000) reports.push_back(kivbroker::Json::parse(p.packet["body"].get<std::string>()));
        }
    }
    ASSERT_EQ(reports.size(), 8u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].json);
        // Row i owns records 2i and 2i + 1, so the last row, 3, has 6 and 7. This relies on the
        // records arriving in the order of the failures.
        const kivbroker::Json& counted = reports[2 * i];
        const kivbroker::Json& detail = reports[2 * i + 1];
        EXPECT_EQ(counted["extend"][0]["value"], std::to_string(ErrorCode::TESSALY_2_GAME_EXCEPTION));
        EXPECT_EQ(counted["extend"][1]["value"], "0");
        EXPECT_EQ(detail["extend"][0]["value"], std::to_string(ErrorCode::TESSALY_2_GAME_EXCEPTION_DETAIL));
        EXPECT_EQ(detail["extend"][1]["value"], "2");
        EXPECT_NE(detail["str_respara"].get<std::string>().find(std::string("Tessaly2GameException:") + rows[i].json + "|"),
                  std::string::npos)
            << detail["str_respara"];
    }
    // Record 7 is the detail of the row whose callback threw, so it must carry the exception's
    // type and message.
    EXPECT_NE(reports[7]["str_respara"].get<std::string>().find("std::runtime_error,the game failed,"), std::string::npos);
}

TEST_F(GameMessages, TheGamesDelegatesAnswerWhenSetAndNothingHappensWithoutThem) {
    auto* image = engine::SceneObject::Create("icon")->AddComponent<engine::Image>();
    auto* item = engine::SceneObject::Create("item");

    // Without delegates: nothing, none, and one default currency that keeps what callers add.
    t.PlaySound("s");
    t.ShowItemIcon(image, 1);
    t.Jump("a", "b");
    t.ShowItemTips("p", 2);
    t.RefreshUserDataTokens();
    EXPECT_EQ(t.GetItemSceneNode("d"), nullptr);
    const auto currency = t.GetCurrency();
    ASSERT_NE(currency, nullptr);
    // Added through one pointer and read back through a new call, which shows that the default
    // currency is one shared object.
    currency->Set("gold", "5");
    EXPECT_EQ(t.GetCurrency(), currency);
    EXPECT_EQ(t.GetCurrency()->Get("gold"), "5");

    // The delegates write into this one list, so the later comparison checks arguments, order and
    // number of calls together.
    std::vector<std::string> calls;
    t.SetPlaySoundDelegate([&](std::string_view id) { calls.push_back("sound " + std::string(id)); });
    t.SetShowItemIconDelegate([&](engine::Image* i, std::uint32_t id) {
        calls.push_back("icon " + i->sceneObject().GetName() + " " + std::to_string(id));
    });
    t.SetJumpDelegate([&](std::string_view a, std::string_view b) { calls.push_back("jump " + std::string(a) + std::string(b)); });
    t.SetShowItemTipsDelegate([&](std::string_view p, std::uint32_t id) {
        calls.push_back("tips " + std::string(p) + " " + std::to_string(id));
    });
    t.SetShowItemDelegate([&](std::string_view d) {
        calls.push_back("item " + std::string(d));
        return item;
    });
    const auto gameCurrency = std::make_shared<lunex::StringDictionary>(lunex::StringDictionary{{"gem", "9"}});
    t.SetGetCurrencyDelegate([&] { return gameCurrency; });
    t.SetGetAccountTokenDelegate([] {
        return std::make_shared<lunex::StringDictionary>(
            lunex::StringDictionary{{"sAccessToken", "fresh"}, {"sPayToken", "pay"}});
    });

    t.PlaySound("s1");
    // 4000000000 is above the largest 32-bit signed value, 2147483647, so the id must stay
    // unsigned all the way to the delegate.
    t.ShowItemIcon(image, 4000000000u);
    t.Jump("shop", "12");
    t.ShowItemTips("a/b", 7);
    EXPECT_EQ(t.GetItemSceneNode("sword"), item);
    EXPECT_EQ(calls, (std::vector<std::string>{"sound s1", "icon icon 4000000000", "jump shop12", "tips a/b 7", "item sword"}));
    // Compares pointers: the delegate's own object comes back, not a copy and not the earlier
    // default.
    EXPECT_EQ(t.GetCurrency(), gameCurrency);

    // The delegate supplies two tokens only, so this id shows that a refresh leaves other user
    // data as it was.
    t.GetUserData()->set_sOpenId("open");
    t.RefreshUserDataTokens();
    EXPECT_EQ(t.GetUserData()->sAccessToken(), "fresh");
    EXPECT_EQ(t.GetUserData()->sPayToken(), "pay");
    EXPECT_EQ(t.GetUserData()->sOpenId(), "open");
}

TEST_F(GameMessages, CommandsAreWrittenOnOneLineInTheirOrderWithEscapes) {
    EXPECT_EQ(Tessaly::CommandText({}), "{}");
    // The character outside ASCII, the quote and the line break all come out escaped, which keeps
    // the command on one line; `type` stays ahead of `a`, as given.
    EXPECT_EQ(Tessaly::CommandText({{"type", "open"}, {"a", "文\"\n"}}), R"({"type":"open","a":"\u6587\"\n"})");
    // Without a module script state every command is dropped, none too.
    t.Do(std::make_shared<lunex::StringDictionary>());
    t.DoJson("{}");
    EXPECT_TRUE(errors.empty());
    // A null command, unlike an empty one, is an error and takes the count from 0 to 1.
    t.Do(nullptr);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace

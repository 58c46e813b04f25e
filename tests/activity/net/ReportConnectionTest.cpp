// The report connection started by the facade against kiv-broker: the exact packet and body of a
// report, the text twice for literal reports, the idle rule on both sides of 20 seconds, the
// device description frozen at the first report, no report without a player, and the size warning.
#include <random>

#include "activity/ObelSocket.h"
#include "engine/Diagnostics.h"
#include "kiv-broker/Broker.h"
#include "NetTestSupport.h"

namespace activity_net_test {

using kivbroker::Broker;
using kivbroker::Json;

// Starts the whole module through its facade, with the report address pointed at a local broker,
// and compares the packets that arrive there with the reports made. A report needs a signed-in
// player, so most tests call SignIn first; NextBody then runs frames until the packet has arrived
// and unpacks its body. The engine's clock is stepped by hand for the idle rule, while the wall
// clock stands still and makes time stamps exact.
class ReportConnection : public NetTest {
protected:
    // The order matters: the broker's address must be in the deployment before Init opens the
    // connection, and the log is captured again after Init. The wait for Success gives each test
    // an open connection whose age starts near zero.
    void SetUp() override {
        NetTest::SetUp();
        // A changed copy is put back, so every value but the report host and port stays as
        // deployed.
        TessalyDeploymentValues values = TessalySettings::Deployment();
        values.test.obelHost = "127.0.0.1";
        values.test.obelPort = broker.Port();
        TessalySettings::SetDeploymentForTesting(values);
        facade.Init({1280, 720}, false, "NoRoot");
        CaptureLog();
        obel = facade.GetObelSocket();
        ASSERT_NE(obel, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return obel->State() == SocketState::Success; }));
        Frame();  // the connect's end is seen in the frame after
    }
    // One test changes the device model; without this reset the change would reach later tests.
    void TearDown() override {
        engine::SystemInfo::ResetForTesting();
        NetTest::TearDown();
    }
    // The open id is what allows reports. The access token is there only so that a test can show
    // it does not leak.
    void SignIn() {
        facade.SetUserData(std::make_shared<lunex::StringDictionary>(lunex::StringDictionary{
            {"sOpenId", "open-1"}, {"sArea", "2"}, {"sPartition", "30"}, {"sPlatID", "1"}, {"sRoleId", "r"},
            {"sAppId", "app-9"}, {"sAccessToken", "token-secret"}}));
    }
    // The next packet's body, once it has arrived.
    Json NextBody(std::size_t index) {
        // The index counts from the broker's first packet, starting at 0, not from the previous
        // call. On a timeout the expectation fails and an empty value comes back instead of an
        // access past the end.
        EXPECT_TRUE(FramesUntil([&] { return broker.Packets().size() > index; }));
        const auto packets = broker.Packets();
        if (packets.size() <= index) return {};
        // The body travels as JSON text inside the JSON packet, so it needs a parse of its own.
        return Json::parse(packets[index].packet["body"].get<std::string>());
    }
    // Lists the names in the order they are stored, so that two objects can be compared by key
    // order.
    static std::vector<std::string> Keys(const Json& object) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        return keys;
    }

    // Declared before the facade and so destroyed after it.
    Broker broker;
    Tessaly facade;
    ObelSocket* obel = nullptr;
};

TEST_F(ReportConnection, AReportIsOneCommand5000PacketWithTheBodyInKeyOrder) {
    SignIn();
    // The module's inner classes report through the hub, which leads here.
    DelegateAggregator::ReportError("boom", 1356000);
    const Json body = NextBody(0);
    const auto packets = broker.Packets();
    // Refers into the local copy above, which therefore has to live as long as this name is used.
    const kivbroker::Received& sent = packets[0];
    EXPECT_EQ(Keys(sent.packet), (std::vector<std::string>{"seq_id", "cmd_id", "type", "from_ip", "process_id", "mod_id",
                                                           "version", "body", "app_id", "network_type", "send_timestamp",
                                                           "broker_vip"}));
    // The device description that follows the text of every report; the expected texts below are
    // built from it.
    const std::string info = "|TessalyVersion=6&DeviceModel=KIV Headless&OperatingSystem=KIV Headless OS 1.0"
                             "&ProcessorType=Headless CPU&SystemMemorySize=4096&NetworkType=Lan&IP=127.0.0.1";
    // Holds just the fields with fixed values; those that depend on player, network or time are
    // checked one by one after the loop.
    const Json expected = Json::parse(R"({"seq_id":0,"cmd_id":5000,"type":1,"from_ip":")" +
                                      TessalySettings::Deployment().fromIp +
                                      R"(","process_id":1,"mod_id":10,"version":"KRV-Android-1"})");
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(sent.packet[key], value) << key;
    EXPECT_EQ(sent.packet["app_id"], "app-9");
    EXPECT_EQ(sent.packet["network_type"], "Lan");
    // The packet's stamp is text in milliseconds, 1777881600123, while the body's uint_serialtime
    // is a number in whole seconds, 1777881600.
    EXPECT_EQ(sent.packet["send_timestamp"], std::to_string(kStartMs));
    EXPECT_EQ(sent.packet["broker_vip"], "127.0.0.1");

    const Json expectedBody = {
        {"str_openid", "open-1"},
        {"spartition", "30"},
        {"splatid", "1"},
        {"str_userip", TessalySettings::Deployment().userIp},
        {"str_respara", "[TEST]boom" + info},
        {"uint_report_type", 2},
        {"uint_toreturncode", 1},
        {"uint_log_level", 2},
        {"sarea", "2"},
        {"str_hardware_os", "vantor"},
        {"str_sdk_version", "KRV-Android-1"},
        {"uint_serialtime", kStartMs / 1000},
        {"extend", Json::array({Json{{"name", "attr_id_0"}, {"value", "1356000"}},
                                Json{{"name", "attr_type_0"}, {"value", "0"}},
                                Json{{"name", "attr_value_0"}, {"value", "1"}}})},
    };
    EXPECT_EQ(body, expectedBody);
    EXPECT_EQ(Keys(body), Keys(expectedBody));
    // The token never travels in a report and never reaches the log.
    EXPECT_EQ(sent.text.find("token-secret"), std::string::npos);
    for (const auto& [level, line] : lines) EXPECT_EQ(line.find("token-secret"), std::string::npos) << line;

    // Literal reports carry the text twice; other types carry "1"; the sequence counts on.
    facade.Report("detail", 7, 2);
    facade.Report("avg", 8, 1);
    const Json literal = NextBody(1);
    const Json average = NextBody(2);
    EXPECT_EQ(literal["extend"][2]["value"], "[TEST]detail" + info);
    EXPECT_EQ(literal["str_respara"], "[TEST]detail" + info);
    EXPECT_EQ(literal["extend"][1]["value"], "2");
    EXPECT_EQ(average["extend"][2]["value"], "1");
    EXPECT_EQ(Keys(average), Keys(expectedBody));
    // Numbering starts at 0, so the third packet carries 2 while CallId() already stands at 3.
    EXPECT_EQ(broker.Packets()[2].packet["seq_id"], 2);
    EXPECT_EQ(obel->CallId(), 3);
}

// The idle time runs from the connect or the last received answer. Sending does not restart it:
// the report at 19 seconds is followed by a reconnect at 21, although only 2 seconds lie between
// them.
TEST_F(ReportConnection, IdleMoreThan20SecondsReconnectsFirstAndLessSendsOnTheOpenConnection) {
    SignIn();
    Frame(19.0);
    facade.ReportError("quiet 19", 1);
    NextBody(0);
    EXPECT_EQ(broker.Packets()[0].connection, 1);

    Frame(2.0);  // 21 seconds since the connect, nothing received
    facade.ReportError("quiet 21", 2);
    EXPECT_EQ(NextBody(1)["extend"][0]["value"], "2");
    EXPECT_EQ(broker.Packets()[1].connection, 2);
    EXPECT_EQ(broker.ConnectionCount(), 2);

    // An answer counts as news: 15 + 15 seconds with an answer between them keep the connection.
    broker.SetAnswer(5000, Json{{"ok", 1}});
    TessalySettings::IsDebug = true;  // the answer shows in the log
    Frame(15.0);
    facade.ReportError("answered", 3);
    NextBody(2);
    // The answer has to be taken in before the clock jumps again; otherwise the next 15 seconds
    // would make 30 without news and cause a reconnect.
    ASSERT_TRUE(FramesUntil([&] { return !Lines(Logger::DEBUG, "收到OBEL上报回包： {\"ok\":1}").empty(); }, 0.001));
    Frame(15.0);
    facade.ReportError("still open", 4);
    NextBody(3);
    EXPECT_EQ(broker.Packets()[3].connection, 2);
}

TEST_F(ReportConnection, TheDeviceDescriptionIsFrozenAtTheFirstReport) {
    SignIn();
    facade.ReportError("first", 1);
    const std::string first = NextBody(0)["str_respara"].get<std::string>();
    engine::Network::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    engine::Network::SetIpAddress("10.9.8.7");
    engine::SystemInfo::Current().deviceModel = "Other Phone";
    // Same text and id as before, so the two str_respara values can be compared whole and only a
    // changed description could make them differ.
    facade.ReportError("first", 1);
    EXPECT_EQ(NextBody(1)["str_respara"], first);
    EXPECT_EQ(broker.Packets()[1].packet["network_type"], "Mobile");  // the packet's own field is read anew
    EXPECT_NE(first.find("NetworkType=Lan&IP=127.0.0.1"), std::string::npos);
}

// Neither a missing player nor one without an open id lets a report out, and refused reports use
// up no sequence number: CallId() stays 0.
TEST_F(ReportConnection, NoPlayerNoReportAndLargeReportsWarn) {
    facade.ReportError("before sign-in", 1);
    facade.SetUserData(std::make_shared<lunex::StringDictionary>(lunex::StringDictionary{{"sRoleId", "r"}}));
    facade.ReportError("no open id", 1);
    Frames(10);
    EXPECT_TRUE(broker.Packets().empty());
    EXPECT_EQ(obel->CallId(), 0);

    SignIn();
    std::string large;
    // Random letters compress badly: at about 4.7 bits each, 12000 of them still hold some 7000
    // bytes, well over 4096. The fixed seed gives the same text on each run.
    std::mt19937 random(3);
    while (large.size() < 12000) large += static_cast<char>('a' + random() % 26);
    facade.ReportError(large, 1);
    EXPECT_NE(NextBody(0)["str_respara"].get<std::string>().find(large), std::string::npos);
    const auto warnings = Lines(Logger::WARNING, "上报包字节长度超过4K，当前包长： ");
    ASSERT_EQ(warnings.size(), 1u);
    // The length is the number after the line's last blank.
    EXPECT_GT(std::stoi(warnings[0].substr(warnings[0].rfind(' ') + 1)), 4096);
}

}  // namespace activity_net_test

// The remote configuration's cipher (stream lengths, fixed vectors worked out by hand from the
// block rules, round trips, each rejection) and its parse: a good rule read field by field, the
// groups taking in the groups to their left, the word-size filter of the script packages, and a
// table of unusable answers with their log lines and reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "activity/MirelleTea.h"
#include "activity/RemoteConfig.h"
#include "core/StringUtil.h"
#include "engine/Diagnostics.h"
#include "kiv-broker/ConfigCipher.h"
#include "ActivityTestSupport.h"

namespace {

using namespace com::quorrel::tessaly;
using Json = com::quorrel::tessaly::Json;

// Decode takes no key, yet the vector test hands it streams enciphered with this one, so the
// constant must equal the key the module uses by itself. It also has to keep its sixteen
// characters, since Encipher throws on a key as short as "short key".
constexpr const char* kKey = "pelorintavukesha";

// Reading each byte as unsigned char keeps values from 0x80 up positive, so the shift gives an
// index from 0 to 15. The byte 0xdb becomes 13 and 11, hence "db".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// 0x11, 0x12, ... in turn.
MirelleTea::RandomByte Counting() {
    // The counter lives inside the returned closure, so each call of Counting() starts again at
    // 0x11. That makes the enciphered bytes repeatable, and the fixed vectors hold only with this
    // sequence.
    return [next = std::uint8_t{0x11}]() mutable { return next++; };
}

TEST(MirelleTeaCipher, FixedVectorsLengthsAndRoundTrips) {
    // The first and third streams share their first eight bytes: texts of 0 and 8 bytes both need
    // 6 padding bytes, so with the same counting bytes their opening blocks are equal. "abcdef"
    // needs no padding and differs from the start.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "db58efb5433edbcb46bd5e1cb21106f7"},
        {"abcdef", "e70ac753c4f206dad4770fd4b383c3fd"},
        {R"({"id":7})", "db58efb5433edbcb64c5735f83dd1ca880767196e7e202e1"},
    };
    for (const auto& [plain, cipher] : vectors) {
        EXPECT_EQ(Hex(MirelleTea::Encipher(plain, kKey, Counting())), cipher) << plain;
        // The test broker's own encoder agrees, base64 included.
        const std::string broker = kivbroker::ConfigEncipher(plain, kKey, Counting());
        // Both encoders get a fresh counter, so equal output means they consume the random bytes
        // in the same order and number.
        EXPECT_EQ(Hex(broker), cipher) << plain;
        EXPECT_EQ(MirelleTea::Decode(Framework::StringUtil::FromBase64(kivbroker::ConfigBase64(broker))), plain);
    }
    // The stream adds 10 bytes to the text and is then padded to whole 8-byte blocks: 6 + 10 fills
    // 16 exactly, 7 + 10 = 17 goes up to 24, and 100 + 10 = 110 goes up to 112.
    for (const auto& [size, length] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 16}, {6, 16}, {7, 24}, {100, 112}}) {
        EXPECT_EQ(MirelleTea::Encipher(std::string(size, 'x'), kKey, Counting()).size(), length) << size;
    }
    activity_test::ResetActivityModule();
    // Multi-byte characters, quotes and control bytes show that the round trip works on raw bytes
    // and does not depend on printable text.
    const std::string text = "配置 {\"id\":7,\"list\":[1,2,3]} \x01\x7f";
    const std::string encoded = MirelleTea::Encode(text);
    EXPECT_NE(encoded, MirelleTea::Encode(text));  // fresh random bytes each time
    EXPECT_EQ(MirelleTea::Decode(Framework::StringUtil::FromBase64(encoded)), text);
    // Enciphered empty text deciphers to an empty string, which is a success and distinct from the
    // nullopt given for a bad stream.
    EXPECT_EQ(MirelleTea::Decipher(MirelleTea::Encipher("", kKey, Counting()), kKey), "");
}

TEST(MirelleTeaCipher, RejectsShortRaggedBadLengthAndMissingZeros) {
    // Seventeen characters plus the 10 added bytes make 27, padded to 32. Four blocks leave room
    // to cut the stream at and between block borders below.
    const std::string good = MirelleTea::Encipher("abcdefgh-abcdefgh", kKey, Counting());
    ASSERT_EQ(good.size(), 32u);
    // Whole blocks cut from the end lose the zeros; a wrong key garbles the header and the zeros.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"short", good.substr(0, 8)},
        {"ragged", good.substr(0, 20)},
        {"cut", good.substr(0, 24)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : bad) {
        EXPECT_EQ(MirelleTea::Decipher(bytes, kKey), std::nullopt) << name;
        // Decode turns a failed decipher into an empty string, so its caller cannot tell a
        // rejected stream from one that carried empty text.
        EXPECT_EQ(MirelleTea::Decode(bytes), "") << name;
    }
    std::string flipped = good;
    // The last byte belongs to the final block, where the closing zeros are, so a single changed
    // bit there is enough for rejection.
    flipped[31] = static_cast<char>(flipped[31] ^ 1);
    EXPECT_EQ(MirelleTea::Decipher(flipped, kKey), std::nullopt);
    EXPECT_EQ(MirelleTea::Decipher(good, "pelorintavukeshb"), std::nullopt);
    // A 16-byte stream whose header claims 7 padding bytes: its data length would be -1.
    std::string claim;
    const std::string claimHex = "9aeb8d7d461a1a4ef1c65ab1a87bc61b";
    // Two hex digits at a time make one byte, so the 32 digits give the 16-byte stream.
    for (std::size_t i = 0; i < claimHex.size(); i += 2) claim.push_back(static_cast<char>(std::stoi(claimHex.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(MirelleTea::Decipher(claim, kKey), std::nullopt);
    EXPECT_THROW(MirelleTea::Encipher("x", "short key", Counting()), std::invalid_argument);
}

// Each test builds a RemoteConfig from JSON text and then looks at three things: the parsed
// fields, the log lines kept with their level, and the reports kept with their id.
class RemoteConfigParse : public ::testing::Test {
protected:
    void SetUp() override {
        activity_test::ResetActivityModule();
        // This handler and the report delegate below capture this, so neither may be called once
        // the fixture is gone.
        Logger::HandleLog = [this](const std::string& message, const std::string&, int level) {
            logged.emplace_back(level, message);
        };
        DelegateAggregator::SetReportDelegate(
            [this](const std::string& text, int id, int) { reports.emplace_back(id, text); });
    }
    void TearDown() override {
        // The word-size test overwrites is64BitProcess in shared system information, which would
        // otherwise carry over into later tests.
        engine::SystemInfo::ResetForTesting();
        activity_test::ResetActivityModule();
    }
    // Parsed anew on every call, so a test can change its copy freely. The switch list
    // deliberately holds two malformed items, "broken" and "x:1:2", and log_level is a number
    // written as text.
    static Json Good() {
        return Json::parse(R"({"isDebug":0,"id":7,"remark":"spring","totalSwitch":1,
            "function_switch":"console:1,errorPanel:0,broken,x:1:2","isNetLog":0,"log_level":"3",
            "is_show_logo":"true","ip":"broker.test","port":9100,"cap_ip1":"10.0.0.1","cap_ip2":"10.0.0.2",
            "sourcelist":{"count":4,"list":[
                {"url":"http://cdn.test/p/core.zip","luacmd5":"m1","size":10},
                {"url":"http://cdn.test/lua32/s32.zip","luacmd5":"m2","size":20},
                {"url":"http://cdn.test/lua64/s64.zip","luacmd5":"m3","size":30},
                {"url":"http://cdn.test/p/panel.zip","luacmd5":"m4","size":40}]},
            "dependency":"base:core.zip,s32.zip,s64.zip|ui:@base,panel.zip"})");
    }
    static std::vector<std::string> Names(const std::vector<RemoteConfig::AssetInfoPtr>& files) {
        std::vector<std::string> names;
        for (const auto& f : files) names.push_back(f->name);
        return names;
    }
    // The whole message must match, not just a part, but it may stand anywhere among the captured
    // lines.
    bool Logged(int level, const std::string& text) const {
        for (const auto& [l, m] : logged) {
            if (l == level && m == text) return true;
        }
        return false;
    }
    std::vector<std::pair<int, std::string>> logged;
    std::vector<std::pair<int, std::string>> reports;
};

TEST_F(RemoteConfigParse, AGoodRuleIsReadFieldByFieldAndKeepsThePackagesOfItsWordSize) {
    for (const bool is64 : {true, false}) {
        // This has to be set before the configuration is built, because the package filter runs
        // while the text is parsed.
        engine::SystemInfo::Current().is64BitProcess = is64;
        RemoteConfig config(ModuleJson::Serialize(Good()));
        ASSERT_FALSE(config.IsError);
        EXPECT_FALSE(config.IsEmpty);
        EXPECT_EQ(config.ruleId, 7);
        EXPECT_EQ(config.remark, "spring");
        EXPECT_TRUE(config.totalSwitch);
        EXPECT_FALSE(config.isNetLog);
        EXPECT_EQ(config.netLogLevel, 3);  // a numeric string reads as its number
        EXPECT_TRUE(config.isShowLogo);
        EXPECT_EQ(config.brokerHost, "broker.test");
        EXPECT_EQ(config.brokerPort, 9100);
        EXPECT_EQ(config.brokerAlternateIp2, "10.0.0.2");
        EXPECT_TRUE(config.GetFunctionSwitch("console"));
        EXPECT_FALSE(config.GetFunctionSwitch("errorPanel"));
        EXPECT_EQ(config.functionSwitchDict.size(), 2u);  // items not split in two are skipped
        ASSERT_NE(config.GetAssetInfo("panel.zip"), nullptr);
        EXPECT_EQ(config.GetAssetInfo("panel.zip")->ToString(), "panel.zip http://cdn.test/p/panel.zip");
        EXPECT_EQ(config.GetAssetInfo("panel.zip")->size, 40);
        EXPECT_EQ(config.GetAssetInfo("nothing"), nullptr);
        const std::string kept = is64 ? "s64.zip" : "s32.zip";
        EXPECT_EQ(Names(config.assetInfoListDict["base"]), (std::vector<std::string>{"core.zip", kept}));
        // "@base" brings in the list of base as already filtered, so a 64-bit process gets
        // core.zip and s64.zip, then panel.zip from the group's own entry.
        EXPECT_EQ(Names(config.assetInfoListDict["ui"]), (std::vector<std::string>{"core.zip", kept, "panel.zip"}));
        EXPECT_EQ(config.assetInfoDict.size(), 4u);  // the dropped package is still a known file
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(RemoteConfigParse, GroupsKeepTheOrderTheirListGivesThem) {
    Json text = Good();
    // Sorted by name the groups would be base, mid, ui, so this order shows that groupOrder
    // follows the text. The references expand in the order written too: @ui gives panel.zip, then
    // @base gives core.zip.
    text["dependency"] = "ui:panel.zip|base:core.zip|mid:@ui,@base";
    RemoteConfig config(ModuleJson::Serialize(text));
    ASSERT_FALSE(config.IsError);
    EXPECT_EQ(config.groupOrder, (std::vector<std::string>{"ui", "base", "mid"}));
    EXPECT_EQ(Names(config.assetInfoListDict["mid"]), (std::vector<std::string>{"panel.zip", "core.zip"}));
}

TEST_F(RemoteConfigParse, UnusableAnswersAreMarkedWithTheirReason) {
    // A configuration is marked either as an error or as empty, never both in this table. Cases
    // with an empty line leave the log unchecked.
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool error, empty;
        std::string line;  // the error line, when there is one
        bool reported;
    };
    // The rule id and the remark are joined with nothing between them, so id 7 and remark "spring"
    // read as "7spring".
    const std::string ruleOff = "<color=#ff0000>总量开关关闭，规则Id： 7spring</color>";
    // Each case makes one change to a fresh good rule, so the expected line can only come from
    // that change. The duplicate case moves panel.zip's entry to another host but ends its url in
    // core.zip: files are told apart by the last part of the url alone.
    const std::vector<Case> cases = {
        {"no rule", [](Json& j) { j["id"] = 0; }, false, true, "", false},
        {"no master switch", [](Json& j) { j.erase("totalSwitch"); }, false, true, "", false},
        {"master switch 2", [](Json& j) { j["totalSwitch"] = 2; }, false, true, "", false},
        {"no port", [](Json& j) { j["port"] = 0; }, true, false, "Broker域名或端口配置错误，规则Id： 7", true},
        {"no host", [](Json& j) { j.erase("ip"); }, true, false, "Broker域名或端口配置错误，规则Id： 7", true},
        {"no sourcelist", [](Json& j) { j.erase("sourcelist"); }, true, false, "文件列表配置错误，未发现sourcelist字段", false},
        {"no list", [](Json& j) { j["sourcelist"].erase("list"); }, true, false,
         "文件列表配置错误，sourcelist字段中count或list不存在", false},
        {"count mismatch", [](Json& j) { j["sourcelist"]["count"] = 5; }, true, false,
         "文件列表配置错误，sourcelist字段中count值或list内容长度值不一致", false},
        {"no digest", [](Json& j) { j["sourcelist"]["list"][1].erase("luacmd5"); }, true, false,
         "文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段不存在", true},
        {"size 0", [](Json& j) { j["sourcelist"]["list"][0]["size"] = 0; }, true, false,
         "文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段内容不正确", true},
        {"empty digest", [](Json& j) { j["sourcelist"]["list"][0]["luacmd5"] = ""; }, true, false,
         "文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段内容不正确", true},
        {"duplicate file", [](Json& j) { j["sourcelist"]["list"][3]["url"] = "http://other.test/core.zip"; }, true, false,
         "文件列表配置错误，sourcelist.list存在同名的资源配置信息, core.zip", false},
        {"no dependency", [](Json& j) { j.erase("dependency"); }, true, false,
         "依赖文件列表字段dependecy内容不存在或内容为空", true},
        {"group without colon", [](Json& j) { j["dependency"] = "base:core.zip|ui"; }, true, false,
         "依赖文件列表字段dependecy内容中Group的内容格式配置错误", true},
        {"group to its right", [](Json& j) { j["dependency"] = "ui:@base,panel.zip|base:core.zip"; }, true, false,
         "依赖文件列表字段dependecy内容中关于其他Group的依赖配置错误，被依赖的Group需要配置在右边", true},
        {"unknown file", [](Json& j) { j["dependency"] = "base:core.zip,gone.zip"; }, true, false,
         "依赖文件列表字段dependecy内容中的文件名在sourcelist中不存在", true},
        {"duplicate group", [](Json& j) { j["dependency"] = "base:core.zip|base:panel.zip"; }, true, false,
         "依赖文件列表字段dependecy内容中存在重复的GroupName", true},
    };
    // A cache file name must be a plain file name.
    const std::string badName = "文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段内容不正确";
    std::vector<Case> names;
    // The names taken from these urls are an empty one, "..", "." and one containing a backslash.
    for (const char* url : {"http://cdn.test/p/", "http://cdn.test/..", "http://cdn.test/.", "http://cdn.test/a\\b.zip"}) {
        // Replacing the first url also removes core.zip, which the dependency text still names.
        // Only one report is expected all the same, so parsing must stop at the file list before
        // it resolves groups.
        names.push_back({url, [url](Json& j) { j["sourcelist"]["list"][0]["url"] = url; }, true, false, badName, true});
    }
    std::vector<Case> all = cases;
    all.insert(all.end(), names.begin(), names.end());
    for (const Case& c : all) {
        logged.clear();
        reports.clear();
        Json j = Good();
        c.change(j);
        RemoteConfig config(ModuleJson::Serialize(j));
        EXPECT_EQ(config.IsError, c.error) << c.name;
        EXPECT_EQ(config.IsEmpty, c.empty) << c.name;
        if (!c.line.empty()) {
            EXPECT_TRUE(Logged(Logger::ERROR, c.line)) << c.name;
        }
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u) << c.name;
        // The size check above does not stop the test when it fails, so the emptiness check keeps
        // reports[0] from being read out of range.
        if (c.reported && !reports.empty()) {
            EXPECT_EQ(reports[0], (std::pair<int, std::string>{0, c.line})) << c.name;
        }
    }
    logged.clear();
    Json off = Good();
    off["totalSwitch"] = 0;
    // Only the log line written during construction matters here, so the object is dropped at
    // once.
    RemoteConfig{ModuleJson::Serialize(off)};
    EXPECT_TRUE(Logged(Logger::INFO, ruleOff));
}

TEST_F(RemoteConfigParse, EmptyObjectIsAnErrorAndTheDebugSwitchIsAppliedFirst) {
    // Text that is not JSON, or is not an object with content, sets IsError without throwing,
    // unlike a wrongly typed field in an otherwise good rule.
    for (const char* text : {"{}", "[1]", "", "not json"}) EXPECT_TRUE(RemoteConfig(text).IsError) << text;
    // No rule matches id 0, yet isDebug still takes effect, so it is read before the parse gives
    // up. The good rule further down carries isDebug 0 and switches it off again.
    RemoteConfig none(R"({"id":0,"isDebug":1})");
    EXPECT_TRUE(none.IsEmpty);
    EXPECT_FALSE(none.IsError);
    EXPECT_TRUE(TessalySettings::IsDebug);
    EXPECT_TRUE(Logged(Logger::INFO, "<color=#ff0000>没有匹配到任何规则</color>"));
    RemoteConfig{ModuleJson::Serialize(Good())};
    EXPECT_FALSE(TessalySettings::IsDebug);
}

TEST_F(RemoteConfigParse, WrongTypesWhereNumbersOrListsStandMakeTheAnswerUndecodable) {
    // An item such as "broken" is skipped, but "console:yes" splits in two and then fails as a
    // number. Size is stricter than log_level: "3" is accepted there, while "10" as text is
    // refused here.
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
        {"switch value", [](Json& j) { j["function_switch"] = "console:yes"; }},
        {"size as text", [](Json& j) { j["sourcelist"]["list"][0]["size"] = "10"; }},
        {"size as fraction", [](Json& j) { j["sourcelist"]["list"][0]["size"] = 1.5; }},
        {"list not a list", [](Json& j) { j["sourcelist"]["list"] = "x"; }},
        {"item not an object", [](Json& j) { j["sourcelist"]["list"][0] = 3; }},
        {"port as word", [](Json& j) { j["port"] = "many"; }},
    };
    for (const auto& [name, change] : cases) {
        Json j = Good();
        change(j);
        // These faults leave the constructor as an exception, so there is no object whose IsError
        // could be asked, and code that builds a RemoteConfig has to catch it.
        EXPECT_THROW(RemoteConfig{ModuleJson::Serialize(j)}, std::invalid_argument) << name;
    }
}

}  // namespace

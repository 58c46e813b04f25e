// Analytics reports and the small bridges: the record format byte for byte (also against hostile
// counts), the reporter against the native stand-in's call log, the channel-SDK and manifest
// bridges against the Java registry, the low-memory listener, and the same from scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "bindings/BindingsTestSupport.h"
#include "cloud/NativeLibrary.h"
#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "platform/NativeBridges.h"
#include "platform/QBuffer.h"
#include "platform/QDataMaster.h"
#include "sdk/ChannelSdkStandIn.h"
#include "sdk/JavaRegistry.h"
#include "sdk/NativeStandIns.h"
#include "sdk/QDataMasterStandIn.h"
#include "support/ScriptTestSupport.h"

namespace {

using QDM::Bytes;
using QDM::QBufferError;
using QDM::QBufferReader;
using QDM::QBufferWriter;
using QDM::QElement;
using QDM::QType;
using K = QDM::QType::Kind;

// Builds a literal byte string for comparison with encoded records or for feeding a reader. The
// parameter is a list of int, so character literals such as 'a' and values up to 0xFF can stand
// side by side; each is cut to its low eight bits.
Bytes Hex(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Starts from an empty buffer, so the result holds this one record and its size can be compared
// directly with the expected length.
Bytes Encoded(const QDM::QBufferBase& record) {
    Bytes out;
    record.Encode(out);
    return out;
}

// --- the record format ------------------------------------------------------------------------

TEST(RecordFormat, UserInfoEncodesFieldByFieldAndReadsBack) {
    QDM::UserInfo info;
    info.UserID = "abc";
    info.AccountType = 2;
    info.Gender = QDM::UserGender::Male;
    info.Level = 30;
    // Strings are a four-byte big-endian length followed by their characters, integers are four
    // bytes big-endian. In order: UserID of length 3 with "abc", NickName and Region as zero
    // lengths, AccountType 2, Gender 1, Age 0, Level 0x1E (30). That makes 7 + 8 + 16 = 31 bytes.
    const Bytes expected = Hex({0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0,
                                0, 0, 0, 0x1E});
    EXPECT_EQ(Encoded(info), expected);
    // Three zero string lengths and four zero integers, seven fields of four bytes, give the 28
    // zero bytes of a default record.
    EXPECT_EQ(Encoded(QDM::UserInfo{}), Bytes(28, 0));

    QDM::UserInfo back;
    back.NickName = "kept";  // an empty string on the wire reads as none and keeps the target
    ASSERT_TRUE(back.Decode(&expected));
    EXPECT_EQ(back.UserID, "abc");
    EXPECT_EQ(back.NickName, "kept");
    EXPECT_EQ(back.Gender, QDM::UserGender::Male);
    EXPECT_EQ(back.Level, 30);
    // Null input or output is answered with false rather than an exception. The casts pick the
    // pointer overload, since a bare nullptr does not say which one is meant.
    EXPECT_FALSE(back.Decode(static_cast<const Bytes*>(nullptr)));
    EXPECT_FALSE(info.Encode(static_cast<QBufferWriter*>(nullptr)));
}

TEST(RecordFormat, MissingAndEmptyValuesAndEmptyMaps) {
    QBufferWriter w;
    w.Write(std::optional<std::string>());
    w.Write("");
    w.Write(static_cast<const Bytes*>(nullptr));
    w.Write(static_cast<const QDM::QMap*>(nullptr));
    // A missing string, an empty string, null bytes and a null map each write just a zero count of
    // four bytes, so the wire form cannot tell missing from empty.
    EXPECT_EQ(w.GetBufferData(), Bytes(16, 0));

    QBufferReader r(w.GetBufferData());
    std::string target = "before";
    // The reader takes the four zero counts in the order they were written. Both strings come back
    // as no value, and the target passed in keeps its old text.
    EXPECT_FALSE(r.ReadString(target).has_value());
    EXPECT_FALSE(r.ReadString(target).has_value());
    EXPECT_EQ(target, "before");
    EXPECT_FALSE(r.ReadBytes().has_value());
    // The map starts with an entry to show that a zero count returns false before the target is
    // touched; a nonzero count replaces the old entries instead.
    QDM::QMap map{QType::Of(K::String), QType::Of(K::Int32), {{std::string("old"), std::int32_t{1}}}};
    EXPECT_FALSE(r.Read(map));
    ASSERT_EQ(map.entries.size(), 1u);  // unchanged
    EXPECT_EQ(r.Remaining(), 0);
}

TEST(RecordFormat, ResetLeavesNoStaleBytesAndCopiesRespectTheBufferSize) {
    QBufferWriter w;
    w.Write("a longer first record");
    w.Reset();
    // The two bytes written after Reset must be the whole content; anything more would be left
    // over from the longer first string.
    w.Write(std::int16_t{0x0102});
    EXPECT_EQ(w.GetBufferData(), Hex({1, 2}));

    Bytes small(1, 0xEE);
    // The copying overload returns -1 when the destination is too small and leaves it unwritten,
    // as the intact 0xEE shows. Otherwise it returns the number of bytes copied.
    EXPECT_EQ(w.GetBufferData(small), -1);
    EXPECT_EQ(small, Hex({0xEE}));
    Bytes exact(2);
    EXPECT_EQ(w.GetBufferData(exact), 2);
    EXPECT_EQ(exact, Hex({1, 2}));
}

TEST(RecordFormat, ReserveGrowsToTwiceCapacityPlusNeed) {
    QBufferWriter w(4);
    // Four bytes fill the capacity of four exactly, so growth starts only when a write needs more
    // than is free.
    w.Write(std::int32_t{7});
    EXPECT_EQ(w.Capacity(), 4);
    w.Write(std::int16_t{1});  // 0 free, 2 needed
    EXPECT_EQ(w.Capacity(), (4 + 2) * 2);
    // After the int16 the length is 6 of 12, so a request for 6 still fits and must not grow the
    // buffer. The boundary is inclusive.
    w.Reserve(6);  // exactly free: no growth
    EXPECT_EQ(w.Capacity(), 12);
    EXPECT_EQ(QBufferWriter().Capacity(), 128);
}

TEST(RecordFormat, ListsAreEmptiedBeforeFillingAndElementsFollowTheirTypes) {
    QBufferWriter w;
    QDM::QList list{QType::Of(K::Int16), {std::int16_t{5}, std::int16_t{-2}}};
    w.Write(&list);
    // With no element type the writer goes by the type each item holds, so one list can mix
    // widths. Nothing on the wire marks those types, and a reader without an element type cannot
    // take the items apart.
    QDM::QList mixed{std::nullopt, {std::uint8_t{9}, true, std::uint16_t{3}, std::uint32_t{4}, QDM::QEnum{6},
                                    std::int64_t{-1}, std::uint64_t{2}, std::string("x")}};
    w.Write(&mixed);
    EXPECT_EQ(w.GetBufferData(), Hex({0, 0, 0, 2, 0, 5, 0xFF, 0xFE,            // int16 list
                                      0, 0, 0, 8, 9, 1, 0, 3, 0, 0, 0, 4,      // byte, bool, uint16, uint32
                                      0, 0, 0, 6,                              // enum
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 2,
                                      0, 0, 0, 1, 'x'}));

    QBufferReader r(w.GetBufferData());
    // Three old items against two on the wire: a size of 2 proves the target was emptied first,
    // since appending would give 5.
    QDM::QList target{QType::Of(K::Int16), {std::int16_t{100}, std::int16_t{200}, std::int16_t{300}}};
    ASSERT_TRUE(r.Read(target));
    ASSERT_EQ(target.items.size(), 2u);
    EXPECT_EQ(std::get<std::int16_t>(target.items[1]), -2);
    QDM::QList untyped;
    EXPECT_FALSE(r.Read(untyped));  // no element type: the count is consumed, nothing read
    // The int16 list took 8 bytes (count 4, two items of 2) and the count of the second list 4
    // more. The reader stops at 12, in front of unread items, so it is not positioned at the next
    // value.
    EXPECT_EQ(r.Position(), 12);
}

TEST(RecordFormat, MapsReadIntoANewMapAndRefuseRepeatedKeys) {
    QBufferWriter w;
    QDM::QMap map{QType::Of(K::String), QType::Of(K::Int32),
                  {{std::string("b"), std::int32_t{2}}, {std::string("a"), std::int32_t{1}}}};
    w.Write(&map);
    QBufferReader r(w.GetBufferData());
    // The old entry must be gone after the read: the size of 2 counts just the entries from the
    // wire.
    QDM::QMap target{QType::Of(K::String), QType::Of(K::Int32), {{std::string("old"), std::int32_t{0}}}};
    ASSERT_TRUE(r.Read(target));
    ASSERT_EQ(target.entries.size(), 2u);
    EXPECT_EQ(std::get<std::string>(target.entries[0].first), "b");  // enumeration order kept

    // Entries are a plain sequence of pairs, so a repeated key can be built and written without an
    // error. It is the reading side that refuses the repeat.
    QDM::QMap twice{QType::Of(K::String), QType::Of(K::Int32),
                    {{std::string("k"), std::int32_t{1}}, {std::string("k"), std::int32_t{2}}}};
    QBufferWriter w2;
    w2.Write(&twice);
    QBufferReader r2(w2.GetBufferData());
    QDM::QMap into{QType::Of(K::String), QType::Of(K::Int32), {}};
    EXPECT_THROW(r2.Read(into), QBufferError);
}

TEST(RecordFormat, ReadsAtTheEndGiveZeroAndReadsAcrossItRaise) {
    // Three bytes are too few for an int32 but not zero, so that read throws and leaves the
    // position at 0. The same bytes then serve an int16 (0, 0) and a byte (1), after which the
    // reader stands exactly at the end.
    QBufferReader r(Hex({0, 0, 1}));
    EXPECT_THROW(r.ReadInt32(), QBufferError);
    EXPECT_EQ(r.Position(), 0);
    EXPECT_EQ(r.ReadInt16(), 0);
    EXPECT_EQ(r.ReadByte(), 1);
    EXPECT_EQ(r.ReadInt64(), 0);  // at the end: zero, no move
    EXPECT_EQ(r.ReadByte(), 0);
    EXPECT_EQ(r.Position(), 3);
    QBufferReader empty;
    EXPECT_EQ(empty.ReadInt32(), 0);
    EXPECT_FALSE(empty.ReadBytes().has_value());
}

// A count larger than the bytes after it is refused before anything is made for it, whatever the
// container; ASan would report an allocation the size of the hostile count.
TEST(RecordFormat, HostileCountsAreRefusedBeforeAllocating) {
    // The first four bytes are the count 0x7FFFFFF0, about two billion, with three bytes behind
    // it. As a signed 32-bit number it is still positive, so a check for negative counts alone
    // would let it through.
    const Bytes hostile = Hex({0x7F, 0xFF, 0xFF, 0xF0, 1, 2, 3});
    {
        QBufferReader r(hostile);
        QDM::QList list{QType::Of(K::Int64), {}};
        EXPECT_THROW(r.Read(list), QBufferError);
    }
    {
        QBufferReader r(hostile);
        QDM::QMap map{QType::Of(K::String), QType::Of(K::String), {}};
        EXPECT_THROW(r.Read(map), QBufferError);
    }
    {
        QBufferReader r(hostile);
        std::string s;
        EXPECT_THROW(r.ReadString(s), QBufferError);
    }
    {
        QBufferReader r(hostile);
        EXPECT_THROW(r.ReadBytes(), QBufferError);
    }
    // A CustomInfo record also begins with its pair count, so decoding the same bytes must hit the
    // same refusal through the record's own path.
    QDM::CustomInfo info;
    EXPECT_THROW(info.Decode(&hostile), QBufferError);
}

TEST(RecordFormat, UnsupportedElementsRaiseTheFormatsTexts) {
    QBufferWriter w;
    try {
        // The text of the exception is compared whole, including the value and the closing
        // newline.
        w.WriteElement(QElement(1.5));
        FAIL() << "a double was written";
    } catch (const QBufferError& e) {
        EXPECT_STREQ(e.what(), "write object error: unsupport type. 1.5\n");
    }
    EXPECT_THROW(w.WriteElement(QElement(std::make_shared<QDM::QList>())), QBufferError);
    // Both refused elements leave the length at 0, so a failed write adds no partial bytes, such
    // as a list count, to the record.
    EXPECT_EQ(w.Length(), 0);

    QBufferReader r(Hex({0, 0, 0, 1}));
    // The element's current value selects the type to read and also appears in the error text. The
    // four bytes in the reader would be a valid int32, so the refusal comes from the type and not
    // from a lack of data.
    QElement target = 2.5f;
    try {
        r.ReadElement(target);
        FAIL() << "a float was read";
    } catch (const QBufferError& e) {
        EXPECT_STREQ(e.what(), "read object error: unsupport type:System.Single value:2.5");
    }
    // Unlike the float, a byte array is not an error: the call returns false and consumes nothing,
    // so the position is still 0.
    QElement bytes = Bytes{};
    EXPECT_FALSE(r.ReadElement(bytes));  // arrays come back unread
    EXPECT_EQ(r.Position(), 0);
}

TEST(RecordFormat, ConvertersAndDefaults) {
    // Conversion stops at the first zero byte, which drops the trailing 0x43, while control bytes
    // before it are kept. The expected literal is split because "\x05B" would be read as one
    // longer hex escape.
    EXPECT_EQ(QDM::ByteConverter::Bytes2String(Hex({0x41, 0x14, 0x05, 0x42, 0x00, 0x43})), "A\x14\x05" "B");
    EXPECT_EQ(QDM::ByteConverter::Bytes2String(Hex({0xC3, 0xA9})), "\xC3\xA9");
    EXPECT_EQ(QDM::ByteConverter::ReverseEndian(std::int32_t{0x01020304}), 0x04030201);
    Bytes b = Hex({1, 2, 3});
    EXPECT_EQ(QDM::ByteConverter::ReverseBytes(b), Hex({3, 2, 1}));
    EXPECT_FALSE(QDM::ByteConverter::String2Bytes(std::nullopt).has_value());
    // These four values test both edges of the refused range: 0x80 and 0xFF are rejected, their
    // outer neighbours 0x7F and 0x100 are accepted.
    EXPECT_FALSE(QDM::ByteConverter::IsCharValidate(0x80));
    EXPECT_FALSE(QDM::ByteConverter::IsCharValidate(0xFF));
    EXPECT_TRUE(QDM::ByteConverter::IsCharValidate(0x7F));
    EXPECT_TRUE(QDM::ByteConverter::IsCharValidate(0x100));
    EXPECT_EQ(std::get<std::string>(QDM::BasicClassTypeUtil::CreateObject(QType::Of(K::String))), "");
    // A list type without an element type has nothing to create an item from and gives no value; a
    // list of Int64 gives an item holding an int64.
    EXPECT_FALSE(QDM::BasicClassTypeUtil::CreateListItem(QType::Of(K::List)).has_value());
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(
        *QDM::BasicClassTypeUtil::CreateListItem(QType::List(QType::Of(K::Int64)))));
}

// --- the reporter -------------------------------------------------------------------------------

class Reporter : public ::testing::Test {
protected:
    // Call log, resolved entries and log level are process-wide, so they are reset before the test
    // runs. The handler goes in last and collects messages from then on; the mutex guards the list
    // it shares with Logged and is not recursive, so nothing may log while holding it.
    void SetUp() override {
        engine::Debug::SetConsoleEnabled(false);
        sdk::NativeStandIns::Reset();
        Halvane::NativeLibrary::ForgetResolvedEntries();
        QDM::QLog::SetLevel(QDM::QLogPriority::Debug);
        handler = engine::Application::AddLogHandler(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                std::lock_guard lock(mutex);
                logged.emplace_back(type, message);
            });
    }
    // The handler captures this fixture and must be removed before the fixture is destroyed. The
    // level goes back to Debug because some tests raise it to Error, which would silence lower
    // messages in later tests.
    void TearDown() override {
        engine::Application::RemoveLogHandler(handler);
        QDM::QLog::SetLevel(QDM::QLogPriority::Debug);
        sdk::NativeStandIns::Reset();
        engine::Debug::SetConsoleEnabled(true);
    }
    std::vector<std::string> Details(const char* entry) {
        std::vector<std::string> out;
        for (const auto& c : sdk::NativeStandIns::Calls(entry)) out.push_back(c.detail);
        return out;
    }
    // Looks for a captured message of exactly this type that contains the text anywhere, so tests
    // need not know a message's prefix.
    bool Logged(engine::LogType type, const std::string& part) {
        std::lock_guard lock(mutex);
        for (const auto& [t, m] : logged) {
            if (t == type && m.find(part) != std::string::npos) return true;
        }
        return false;
    }
    QDM::IQDataMaster& qdm = *QDM::IQDataMaster::Instance();
    engine::Application::HandlerId handler = 0;
    std::mutex mutex;
    std::vector<std::pair<engine::LogType, std::string>> logged;
};

// A CustomInfo of one pair whose value makes the record exactly `size` bytes.
QDM::CustomInfo InfoOfSize(std::size_t size) {
    // count 4 + key length 4 + "k" 1 + value length 4
    return QDM::CustomInfo({{"k", std::string(size - 13, 'v')}});
}

TEST_F(Reporter, RecordsUpToTheSendBufferAreSentAndLongerOnesAreSaid) {
    // The fixed part of the record is 13 bytes, so the value has 4083 characters here. The check
    // guards the helper's arithmetic, on which the boundary below depends.
    ASSERT_EQ(Encoded(InfoOfSize(4096)).size(), 4096u);
    const auto fits = InfoOfSize(4096);
    qdm.ReportEvent("big", &fits);
    ASSERT_EQ(Details("qdm_report_event").size(), 1u);
    EXPECT_EQ(sdk::QDataMasterStandIn::LastRecord(), Encoded(fits));

    // One byte over the limit: the record is dropped with a warning, and the call count stays at
    // 1.
    const auto over = InfoOfSize(4097);
    qdm.ReportEvent("bigger", &over);
    EXPECT_EQ(Details("qdm_report_event").size(), 1u);
    EXPECT_TRUE(Logged(engine::LogType::Warning, "4097 bytes exceeds the 4096-byte send buffer"));

    qdm.ReportEvent("none", nullptr);
    qdm.SetUserInfo(nullptr);
    // Counts calls to any entry, so it proves that neither the null event nor the null user
    // reached the native side.
    EXPECT_EQ(sdk::NativeStandIns::Calls().size(), 1u);

    QDM::UserInfo user;
    user.UserID = "abc";
    user.Level = 30;
    qdm.SetUserInfo(&user);
    qdm.ReportLogin(&user);
    EXPECT_EQ(Details("qdm_set_user"),
              std::vector<std::string>{
                  "UserID=\"abc\" NickName=\"\" Region=\"\" AccountType=0 Gender=0 Age=0 Level=30 (31 bytes)"});
    EXPECT_EQ(Details("qdm_report_login").size(), 1u);
    const QDM::CustomInfo pairs({{"mode", "pvp"}, {"map", "7"}});
    qdm.ReportEvent("match", &pairs);
    // 31 bytes are the count 4, "mode" 8, "pvp" 7, "map" 7 and "7" 5, with a four-byte length in
    // front of each string.
    EXPECT_EQ(Details("qdm_report_event").back(), "\"match\" {mode=pvp, map=7} (31 bytes)");
}

TEST_F(Reporter, BinaryEventsPassTheirLengthAndRefuseOneBeyondTheData) {
    const Bytes data = Hex({1, 2, 3, 4, 5});
    // Null data is dropped whatever length is given, before any native call.
    qdm.ReportBinary("nothing", nullptr, 5);
    EXPECT_TRUE(sdk::NativeStandIns::Calls().empty());
    qdm.ReportBinary("part", &data, 3);
    EXPECT_EQ(Details("qdm_report_event"), std::vector<std::string>{"\"part\" binary 01 02 03 (3 bytes)"});
    // A length may be shorter than the data but not longer or negative. Both bad calls leave the
    // count at 1 from the valid three-byte event.
    qdm.ReportBinary("overrun", &data, 6);
    qdm.ReportBinary("negative", &data, -1);
    EXPECT_EQ(Details("qdm_report_event").size(), 1u);
    EXPECT_TRUE(Logged(engine::LogType::Error, "length 6 does not fit its 5-byte data"));
}

TEST_F(Reporter, PlainCallsAndTheLogFilter) {
    EXPECT_TRUE(qdm.Initialize("app", "channel"));
    // Initialize reports success without a recorded native call.
    EXPECT_TRUE(sdk::NativeStandIns::Calls().empty());
    sdk::QDataMasterStandIn::SetUid("uid-42");
    EXPECT_EQ(qdm.GetQDMUID(), "uid-42");
    qdm.EnableReport(false);
    EXPECT_FALSE(sdk::QDataMasterStandIn::ReportEnabled());
    qdm.ReportPay("o1", "gem", 2, 20, 3, 6.5, "CNY", "shop");
    EXPECT_EQ(Details("qdm_report_pay"), std::vector<std::string>{"\"o1\" \"gem\" 2 20 3 6.5 \"CNY\" \"shop\""});
    qdm.TaskEnd("t1", true, "ok");
    EXPECT_EQ(Details("qdm_task_end"), std::vector<std::string>{"\"t1\" 1 \"ok\""});

    // The level is passed on to the native side as 3 and also filters QLog itself. The shared word
    // "quiet" lets one search cover several messages below Error.
    qdm.SetLogLevel(QDM::QLogPriority::Error);
    EXPECT_EQ(sdk::QDataMasterStandIn::LogLevel(), 3);
    QDM::QLog::D("quiet debug");
    QDM::QLog::I("quiet info");
    QDM::QLog::W("quiet warning");
    QDM::QLog::E("loud error");
    EXPECT_FALSE(Logged(engine::LogType::Log, "quiet"));
    EXPECT_FALSE(Logged(engine::LogType::Warning, "quiet"));
    EXPECT_TRUE(Logged(engine::LogType::Error, "loud error"));
}

// --- the bridges ---------------------------------------------------------------------------------

class Bridges : public ::testing::Test {
protected:
    void SetUp() override {
        sdk::JavaRegistry::Reset();
        engine::Application::Reset();
    }
    // A low-memory listener stays registered after the test body ends, and the last one added
    // below throws, so it must be taken out here.
    void TearDown() override {
        Kiv::MemoryWarning::RemoveListener();
        engine::Application::Reset();
        sdk::JavaRegistry::Reset();
    }
};

TEST_F(Bridges, ChannelCallsCarryEscapedJson) {
    sdk::ChannelSdkStandIn::Install(7);
    // The properties argument is itself JSON text but is carried as an ordinary string: its quotes
    // and backslash are escaped once more, and it is not parsed, since \c would not be a valid
    // JSON escape.
    Framework::UniskMgr::sensorsTrack("say \"hi\"", R"({"a":"b\c"})", false);
    Framework::UniskMgr::hideTransition();
    EXPECT_EQ(Framework::UniskMgr::getDevJson(), R"({"device":"stand-in"})");
    EXPECT_EQ(Kiv::SDKUtil::getSDKType(), 7);
    const auto calls = sdk::JavaRegistry::Calls();
    // The recorded calls follow the order above: track, hide, device query, SDK type. The last
    // goes to a different class from the first.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].clazz, "com.kiv.unisk.ChannelSdk");
    EXPECT_EQ(calls[0].param, R"({"eventId":"say \"hi\"","properties":"{\"a\":\"b\\c\"}","isFlush":false})");
    EXPECT_EQ(nlohmann::json::parse(calls[0].param)["eventId"], "say \"hi\"");
    EXPECT_EQ(calls[1].param, "{}");
    EXPECT_EQ(calls[3].clazz, "com.kiv.unisk.ManifestMetaData");
    EXPECT_EQ(calls[3].param, R"({"key":"sdkType"})");
    // Reset also removes the installed class, after which a bridge call surfaces as a
    // JavaException instead of being ignored.
    sdk::JavaRegistry::Reset();
    EXPECT_THROW(Framework::UniskMgr::hideTransition(), sdk::JavaException);
}

TEST_F(Bridges, OneLowMemoryListenerAtATime) {
    auto L = bindings_test::NewBoundState();
    // Removing with no listener set is harmless. The second AddListener replaces the first, and
    // its second argument is handed to the function as self, so two warnings give "owner" twice.
    L->DoString(R"(
        calls = {}
        owner = { name = "owner" }
        Kiv.MemoryWarning.RemoveListener()
        Kiv.MemoryWarning.AddListener(function() calls[#calls + 1] = "first" end, nil)
        Kiv.MemoryWarning.AddListener(function(self) calls[#calls + 1] = self.name end, owner)
    )");
    engine::Application::RaiseLowMemory();
    engine::Application::RaiseLowMemory();
    EXPECT_EQ(kivtest::ScriptText(*L, "table.concat(calls, ',')"), "owner,owner");
    // The owner argument is required even when unused: leaving it out is a script error, while an
    // explicit nil is accepted.
    EXPECT_NE(kivtest::ScriptError(*L, "Kiv.MemoryWarning.AddListener(function() end)").find("arguments"),
              std::string::npos);
    L->DoString("Kiv.MemoryWarning.RemoveListener()");
    engine::Application::RaiseLowMemory();
    EXPECT_EQ(kivtest::ScriptText(*L, "#calls"), "2");
    L->DoString(R"(Kiv.MemoryWarning.AddListener(function() error("listener failed") end, nil))");
    // An error inside the script listener passes through RaiseLowMemory to its caller as a C++
    // exception.
    EXPECT_THROW(engine::Application::RaiseLowMemory(), std::exception);
}

TEST_F(Reporter, ScriptsReportThroughTheInstance) {
    auto L = bindings_test::NewBoundState();
    sdk::QDataMasterStandIn::SetUid("uid-7");
    // uid and level are globals so the checks can read them after the chunk ends. The script's
    // Instance writes to the same call log as the C++ tests, so Details can check its arguments,
    // with false arriving as 0 and nil for the user making no call.
    L->DoString(R"(
        local qdm = QDM.IQDataMaster.Instance
        qdm:ReportPay("o9", "coin", 1, 10, 2, 0.99, "USD", "store")
        qdm:TaskBegin("tutorial")
        qdm:TaskEnd("tutorial", false, "quit")
        qdm:SetLogLevel(QDM.QLogPriority.Error)
        qdm:SetUserInfo(nil)
        uid = qdm:GetQDMUID()
        level = QDM.QLogPriority.IntToEnum(3) == QDM.QLogPriority.Error
    )");
    EXPECT_EQ(kivtest::ScriptText(*L, "uid"), "uid-7");
    EXPECT_EQ(kivtest::ScriptText(*L, "level"), "true");
    EXPECT_EQ(Details("qdm_report_pay"), std::vector<std::string>{"\"o9\" \"coin\" 1 10 2 0.99 \"USD\" \"store\""});
    EXPECT_EQ(Details("qdm_task_begin"), std::vector<std::string>{"\"tutorial\""});
    EXPECT_EQ(Details("qdm_task_end"), std::vector<std::string>{"\"tutorial\" 0 \"quit\""});
    EXPECT_EQ(Details("qdm_set_log"), std::vector<std::string>{"3"});
    EXPECT_EQ(QDM::QLog::Level(), QDM::QLogPriority::Error);
    EXPECT_TRUE(Details("qdm_set_user").empty());
}

}  // namespace

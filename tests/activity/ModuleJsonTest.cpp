// The module's JSON writer against its escaping table and the reader's number kinds and member
// order.
#include <gtest/gtest.h>

#include "activity/ModuleJson.h"

namespace {

using com::quorrel::tessaly::Json;
using com::quorrel::tessaly::ModuleJson;

TEST(ModuleJson, WriterEscapesEverythingOutsidePrintableAscii) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\x01", R"("\u0001")"},
        {"\x7f", R"("\u007f")"},
        {"\xc3\xa9", R"("\u00e9")"},                    // é
        {"\xe4\xb8\xad", R"("\u4e2d")"},                // 中
        {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},      // a pair of UTF-16 halves
        {"a/b ~", R"("a/b ~")"},
        {"\xff!", R"("\ufffd!")"},                      // not UTF-8
        {"\xe4\xb8", R"("\ufffd\ufffd")"},              // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleJson::Serialize(Json(c.text)), c.written) << c.written;
}

TEST(ModuleJson, WriterKeepsInsertionOrderAndWritesIntegersInDecimal) {
    Json packet = Json::object();
    packet["z"] = 1;
    packet["a"] = -2147483648LL;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact digits prove that
    // integers are not written by way of a double.
    packet["m"] = Json::array({Json{{"k", "v"}}, 9007199254740993LL, true, nullptr});
    packet["big"] = std::uint64_t{18446744073709551615u};
    packet["z"] = 3;  // an overwrite keeps its place
    EXPECT_EQ(ModuleJson::Serialize(packet),
              R"({"z":3,"a":-2147483648,"m":[{"k":"v"},9007199254740993,true,null],"big":18446744073709551615})");
    EXPECT_EQ(ModuleJson::Serialize(Json::object()), "{}");
}

TEST(ModuleJson, ReaderGivesInt64ElseDoubleInTextOrder) {
    // The value of b is the largest int64 and stays an integer. The value of c is beyond that
    // range, although it would fit an unsigned 64-bit integer, and becomes a double.
    const auto read = ModuleJson::Deserialize(R"({"b":9223372036854775807,"a":1.5,"c":18446744073709551615,"d":-3,"e":"\u4e2d"})");
    ASSERT_TRUE(read);
    std::vector<std::string> keys;
    for (const auto& [key, value] : read->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c", "d", "e"}));
    EXPECT_TRUE((*read)["b"].is_number_integer());
    EXPECT_EQ((*read)["b"].get<std::int64_t>(), INT64_MAX);
    EXPECT_TRUE((*read)["a"].is_number_float());
    EXPECT_TRUE((*read)["c"].is_number_float());
    EXPECT_EQ((*read)["d"].get<std::int64_t>(), -3);
    EXPECT_EQ((*read)["e"].get<std::string>(), "\xe4\xb8\xad");
    // What the writer wrote reads back as the same value.
    EXPECT_EQ(ModuleJson::Deserialize(ModuleJson::Serialize(*read)), read);
    // Malformed text gives an empty result rather than an exception, the empty text included.
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul"}) EXPECT_FALSE(ModuleJson::Deserialize(bad)) << bad;
}

}  // namespace

// The load-mode text: parsing, the setting accessors and the start-up's choice in and out of the
// editor.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "ResTestSupport.h"
#include "resources/ResourceLoadMode.h"

namespace {

using Framework::ResourceLoadMode;
using Parser = Framework::ResourceLoadModeParser;

// Each row holds the text, whether the editor runs, and the expected choice. Absent text gives
// AssetBundle with the script bundle on in both places, while a present but empty text counts as
// mode 0. In the editor mode 0 stays Direct and turns the script bundle off even when the text
// says 1; on a device it becomes AssetBundle, and the script bundle is on whatever the text says.
TEST(ResourceLoadModeParser, ChoiceTable) {
    struct Row {
        std::optional<std::string> text;
        bool editor;
        ResourceLoadMode mode;
        bool luaBundle;
    };
    const auto D = ResourceLoadMode::Direct, A = ResourceLoadMode::AssetBundle, R = ResourceLoadMode::RemoteAssetBundle;
    const std::vector<Row> rows = {
        {std::nullopt, true, A, true},
        {std::nullopt, false, A, true},
        {"", true, D, false},
        {"", false, A, true},
        {"resLoadMode=0;isLuaBundle=0;", true, D, false},
        {"resLoadMode=0;isLuaBundle=0;", false, A, true},
        {"resLoadMode=0;isLuaBundle=1;", true, D, false},
        {"resLoadMode=1;isLuaBundle=0;", true, A, false},
        {"resLoadMode=1;isLuaBundle=0;", false, A, true},
        {"resLoadMode=1;isLuaBundle=1;", true, A, true},
        {"resLoadMode=1;isLuaBundle=yes;", true, A, true},
        {"resLoadMode=1;", true, A, false},
        {"resLoadMode=2;", true, R, false},
        {"resLoadMode=2;", false, R, true},
        {"resLoadMode=two;isLuaBundle=1;", true, D, false},
        {"resLoadMode=two;isLuaBundle=1;", false, A, true},
        {"resLoadMode = 1;isLuaBundle=1;", true, D, false},  // no trimming: the key is "resLoadMode "
        {"resLoadMode=1=2;isLuaBundle=1", true, D, false},   // malformed item skipped
        {"isLuaBundle=1;resLoadMode=1;resLoadMode=2;", true, A, true},  // repeated key: what came before counts
        {"resLoadMode=2;isLuaBundle=1;isLuaBundle=0;", false, R, true},
    };
    for (const auto& row : rows) {
        // The quotes keep an empty text ('') apart from absent text in a failure message, since
        // the two rows expect different modes.
        SCOPED_TRACE((row.text ? "'" + *row.text + "'" : std::string("absent")) + (row.editor ? " editor" : " device"));
        const auto choice = Parser::Choose(row.text, row.editor);
        EXPECT_EQ(choice.mode, row.mode);
        EXPECT_EQ(choice.isLuaBundle, row.luaBundle);
    }
}

// Parse throws at the second "a", after "a=1" and "resLoadMode=2" are stored. The parser's state
// is static and is not rolled back, so the accessors still answer from those two items;
// isLuaBundle comes after the repeat and reads as false.
TEST(ResourceLoadModeParser, RepeatedKeyStopsTheParseAndKeepsWhatCameBefore) {
    EXPECT_THROW(Parser::Parse("a=1;resLoadMode=2;a=3;isLuaBundle=1;"), std::invalid_argument);
    EXPECT_EQ(Parser::ToString(), "a=1;resLoadMode=2;");
    EXPECT_EQ(Parser::resLoadMode(), 2);
    EXPECT_FALSE(Parser::isLuaBundle());

    restest::LogCapture log;
    engine::Debug::SetConsoleEnabled(false);
    // Choose does not let the exception out: it turns the repeated key into one error line and
    // still returns a choice.
    Parser::Choose(std::string("resLoadMode=1;resLoadMode=1;"), true);
    engine::Debug::SetConsoleEnabled(true);
    EXPECT_EQ(log.Errors("IgnorePreferences/ResourceLoadMode"), 1);
}

// The setters change a value where it stands, so the order of the keys survives the round trip.
// The settings are static, which is why each step starts with a Parse that replaces what the last
// one left.
TEST(ResourceLoadModeParser, SettingsReadWriteAndRoundTrip) {
    Parser::Parse("resLoadMode=1;isLuaBundle=0;");
    EXPECT_EQ(Parser::ToString(), "resLoadMode=1;isLuaBundle=0;");
    Parser::SetIsLuaBundle(true);
    Parser::SetResLoadMode(2);
    EXPECT_EQ(Parser::ToString(), "resLoadMode=2;isLuaBundle=1;");
    Parser::Parse("");
    EXPECT_EQ(Parser::ToString(), "");
    EXPECT_EQ(Parser::resLoadMode(), 0);
    EXPECT_FALSE(Parser::isLuaBundle());
    // With no such key in the text, the setter appends one, even for false.
    Parser::SetIsLuaBundle(false);
    EXPECT_EQ(Parser::ToString(), "isLuaBundle=0;");
    // Too large for an int, trailing characters and no digits all read as 0 rather than throwing.
    for (const char* bad : {"resLoadMode=99999999999;", "resLoadMode=1x;", "resLoadMode=;"}) {
        Parser::Parse(bad);
        EXPECT_EQ(Parser::resLoadMode(), 0) << bad;
    }
    // A negative number is read as it is; Choose is where the range is judged, as the -1 row of
    // the next test shows.
    Parser::Parse("resLoadMode=-1;");
    EXPECT_EQ(Parser::resLoadMode(), -1);
}

// A mode past the named ones is an error line and the default; remote mode on a device is kept
// and said to be unable to start the scripts.
TEST(ResourceLoadModeParser, UnknownAndDeviceRemoteModesAreReported) {
    struct Row {
        std::string text;
        bool editor;
        ResourceLoadMode mode;
        const char* error;  // part of the one error line, or none
    };
    const auto A = ResourceLoadMode::AssetBundle, R = ResourceLoadMode::RemoteAssetBundle;
    const Row rows[] = {
        {"resLoadMode=3;", true, A, "unknown resLoadMode 3"},
        {"resLoadMode=3;", false, A, "unknown resLoadMode 3"},
        {"resLoadMode=7;isLuaBundle=0;", true, A, "unknown resLoadMode 7"},
        {"resLoadMode=-1;", false, A, "unknown resLoadMode -1"},
        {"resLoadMode=2;", false, R, "the scripts never start"},
        {"resLoadMode=2;", true, R, nullptr},
        {"resLoadMode=1;", false, A, nullptr},
    };
    engine::Debug::SetConsoleEnabled(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text + (row.editor ? " editor" : " device"));
        // A new capture for each row starts the counts at zero, so one row's error cannot satisfy
        // the next.
        restest::LogCapture log;
        const auto choice = Parser::Choose(row.text, row.editor);
        EXPECT_EQ(choice.mode, row.mode);
        // The total is checked before the text, so an extra error line of another wording fails
        // the row too.
        EXPECT_EQ(log.Errors(), row.error != nullptr ? 1 : 0);
        if (row.error != nullptr) {
            EXPECT_EQ(log.Errors(row.error), 1);
        }
    }
    engine::Debug::SetConsoleEnabled(true);
}

// Reading the packaged text needs the fixture's temporary package folder, which the parser tests
// above do without.
class BuiltInLoadMode : public restest::ResourceTest {};

TEST_F(BuiltInLoadMode, ReadsThePackagedText) {
    // No text file exists yet, so this is the absent-text case.
    EXPECT_EQ(Parser::ChooseFromBuiltIn().mode, ResourceLoadMode::AssetBundle);
    restest::WriteText(dir / "package/Resources/IgnorePreferences/ResourceLoadMode.txt", "resLoadMode=2;isLuaBundle=0;");
    // Editor mode is needed for isLuaBundle=0 to count; on a device the same text would give true.
    engine::Application::SetIsEditor(true);
    const auto choice = Parser::ChooseFromBuiltIn();
    EXPECT_EQ(choice.mode, ResourceLoadMode::RemoteAssetBundle);
    EXPECT_FALSE(choice.isLuaBundle);
}

}  // namespace

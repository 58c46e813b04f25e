/*
 * Runs the process-wide LocalStorage through its typed setters and getters, and follows values out
 * to the saved file and back. A restart is staged in a fixed order: Save, drop the player,
 * PlayerPrefs::Reload, then a new player on the same clock. The LocalStorage reference stays in
 * use across that sequence, so the reads after it see the reloaded values. Failures are judged by
 * defaults, empty optionals, exceptions and the number of error entries in the captured log.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/LoggerTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "startup/LocalStorage.h"

using Framework::LocalStorage;

namespace {
struct Settings {
    std::string quality;
    std::vector<int> volumes;
    // EXPECT_EQ on the optional from GetObject needs this operator; it compares quality and
    // volumes member by member.
    bool operator==(const Settings&) const = default;
};
// Has to stay in the namespace of Settings, because the generated to_json and from_json are found
// by argument-dependent lookup.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Settings, quality, volumes)
}  // namespace

class LocalStorageTest : public kivtest::LoggerTest {};

TEST_F(LocalStorageTest, ValuesAndDefaults) {
    LocalStorage& s = LocalStorage::Instance();
    EXPECT_EQ(s.GetInt("level", 3), 3);
    s.SetInt("level", 9);
    s.SetString("name", "Ari");
    s.SetFloat("volume", 0.25f);
    EXPECT_TRUE(s.HasKey("level"));
    EXPECT_EQ(s.GetInt("level", 3), 9);
    EXPECT_EQ(s.GetString("name", "x"), "Ari");
    EXPECT_EQ(s.GetFloat("volume", 1), 0.25f);
    EXPECT_EQ(s.GetString("Name", "case"), "case");  // keys are case-sensitive

    s.DeleteKey("level");
    EXPECT_FALSE(s.HasKey("level"));
    EXPECT_EQ(s.GetInt("level", 3), 3);
    s.DeleteAllLocalData();
    EXPECT_FALSE(s.HasKey("name"));
}

TEST_F(LocalStorageTest, SavedValuesSurviveARestartOfThePlayer) {
    LocalStorage& s = LocalStorage::Instance();
    s.SetString("server", "east-2");
    s.SetInt("muted", 1);
    s.SetObject("settings", Settings{"high", {3, 7}});
    s.Save();
    player.reset();
    engine::PlayerPrefs::Reload();  // the next run reads the file again
    player = std::make_unique<engine::Player>(clock);

    EXPECT_EQ(s.GetString("server", ""), "east-2");
    EXPECT_EQ(s.GetInt("muted", 0), 1);
    EXPECT_EQ(s.GetObject<Settings>("settings"), (Settings{"high", {3, 7}}));
}

TEST_F(LocalStorageTest, GetObjectGivesNothingForMissingOrForeignText) {
    LocalStorage& s = LocalStorage::Instance();
    EXPECT_EQ(s.GetObject<Settings>("never set"), std::nullopt);
    // A key that was never set is an ordinary miss and logs nothing; stored text that cannot be
    // read as an object logs one error.
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);

    s.SetString("settings", "not an object");
    EXPECT_EQ(s.GetObject<Settings>("settings"), std::nullopt);
    EXPECT_EQ(log->Count(engine::LogType::Error, "Deserialize fail, reason: "), 1);
}

// Texts come back byte for byte after a save and a restart, also those that are not UTF-8 (a GBK
// name, a stray byte, binary data); a key that is not UTF-8 is refused instead of being renamed.
TEST_F(LocalStorageTest, TextsThatAreNotUtf8SurviveASaveUnchanged) {
    LocalStorage& s = LocalStorage::Instance();
    // The explicit length 4 keeps the embedded zero byte; built from the literal alone, that text
    // would end after "a".
    const std::vector<std::string> texts = {
        "plain", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", std::string("a\0b\xff", 4), "\xC3", "\xEF\xBF\xBD", "",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) s.SetString("t" + std::to_string(i), texts[i]);
    s.Save();
    player.reset();
    engine::PlayerPrefs::Reload();
    player = std::make_unique<engine::Player>(clock);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.GetString("t" + std::to_string(i), "missing"), texts[i]);
    }
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);

    EXPECT_THROW(s.SetString("\xD6\xD0", "v"), std::invalid_argument);
    EXPECT_THROW(s.SetInt("bad\xff", 1), std::invalid_argument);
    EXPECT_THROW(s.SetFloat("\xC3", 1), std::invalid_argument);
    // The refused SetString must leave no entry behind.
    EXPECT_FALSE(s.HasKey("\xD6\xD0"));
}

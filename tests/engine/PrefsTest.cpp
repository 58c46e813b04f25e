/*
 * Tests a static key-value store kept in a JSON file, and text resources loaded by name from the
 * streaming assets folder. A restart is imitated by Reload, which drops what is in memory; the
 * file is then read at the next access. Tests therefore write the file or call Save first, and
 * look keys up afterwards. Failures are checked through both return values and the captured error
 * log.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"

namespace {

using engine::PlayerPrefs;

class Prefs : public kivtest::EngineTest {
protected:
    std::filesystem::path File() const {
        return std::filesystem::path(engine::Application::persistentDataPath()) / PlayerPrefs::kFileName;
    }
    // Creates the folder first, since no save may have made it yet. Binary mode keeps the bytes
    // exactly as given, and the temporary stream closes at the end of the statement, so the text
    // is on disk before the next read.
    void WriteFile(const std::string& text) {
        std::filesystem::create_directories(File().parent_path());
        std::ofstream(File(), std::ios::binary) << text;
    }
};

TEST_F(Prefs, ValuesSurviveARestartByKind) {
    PlayerPrefs::SetString("name", "Zoë \"quoted\"\n");
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int
    // literal.
    PlayerPrefs::SetInt("level", -2147483647 - 1);
    PlayerPrefs::SetFloat("volume", 0.3f);
    // JSON has no number for infinity, so this value checks that the store has its own way to
    // write it.
    PlayerPrefs::SetFloat("odd", INFINITY);
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp")) << "temp file renamed away";

    PlayerPrefs::Reload();  // a new run
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë \"quoted\"\n");
    EXPECT_EQ(PlayerPrefs::GetInt("level"), -2147483647 - 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.3f);
    EXPECT_EQ(PlayerPrefs::GetFloat("odd"), INFINITY);
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    // A key answers only for its own kind.
    EXPECT_EQ(PlayerPrefs::GetString("level", "dflt"), "dflt");
    // A key held as another kind gives the caller's default, just as a missing key does.
    EXPECT_EQ(PlayerPrefs::GetInt("name", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 1.5f), 1.5f);

    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(Prefs, TheQuitSequenceSaves) {
    PlayerPrefs::SetInt("runs", 3);
    // Save is not called here, so the value can reach the file only through the shutdown.
    player->Shutdown();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("runs"), 3);
}

TEST_F(Prefs, ACorruptFileIsReportedAndReadAsEmpty) {
    // Each text must be refused as a whole. The byte string needs its explicit length because it
    // starts with a zero byte, 99999999999 is too large for a 32-bit int, and the last text pairs
    // a good entry with one of unknown kind.
    const std::vector<std::string> files = {
        "",
        "not json at all",
        std::string("\x00\xff\xfe", 3),
        "[1, 2]",
        R"({"version": 1})",
        R"({"values": {"k": 3}})",
        R"({"values": {"k": {"i": "three"}}})",
        R"({"values": {"k": {"i": 99999999999}}})",
        R"({"values": {"k": {"s": "a", "i": 1}}})",
        R"({"values": {"ok": {"i": 1}, "k": {"x": 1}}})",
    };
    for (const auto& text : files) {
        SCOPED_TRACE(text);
        // Drops the 5 saved in the round before. The file is read only at the first HasKey, so the
        // log can be cleared and the new text written in between.
        PlayerPrefs::Reload();
        log->Clear();
        WriteFile(text);
        EXPECT_FALSE(PlayerPrefs::HasKey("k"));
        EXPECT_FALSE(PlayerPrefs::HasKey("ok")) << "nothing half-read";
        // Two lookups but one error: the file is parsed once and then treated as empty.
        EXPECT_EQ(log->Count(engine::LogType::Error, "corrupt"), 1);
        // The store keeps working and the next save replaces the bad file.
        PlayerPrefs::SetInt("k", 5);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Reload();
        EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    }
}

TEST_F(Prefs, ASaveThatCannotBeWrittenFailsCleanly) {
    PlayerPrefs::SetInt("k", 1);
    // A directory at the file's own path makes the save fail whatever the rights of the user
    // running the test.
    std::filesystem::create_directories(File());  // a folder where the file should go
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(log->Count(engine::LogType::Error, "cannot write"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 1) << "the values stay in memory";
}

TEST_F(Prefs, BuiltInResourcesLoadByNameInsideThePackageOnly) {
    auto res = std::filesystem::path(engine::Application::streamingAssetsPath()) / "Resources";
    std::filesystem::create_directories(res / "IgnorePreferences");
    std::ofstream(res / "IgnorePreferences" / "GameConst.txt") << "branch=develop;";
    std::ofstream(res / "version.bytes") << "1.0.3";
    std::ofstream(std::filesystem::path(dir.str()) / "secret.txt") << "outside";
    struct Row {
        const char* name;
        const char* content;  // null: not found
    };
    // Names leave out the extension. A name with ".." or a doubled slash is refused even where the
    // file system would resolve it to a file inside the package, as with
    // "IgnorePreferences/../version".
    for (const Row& row : std::vector<Row>{{"IgnorePreferences/GameConst", "branch=develop;"},
                                          {"version", "1.0.3"},
                                          {"persistent-obb-list", nullptr},
                                          {"../../secret", nullptr},
                                          {"IgnorePreferences/../version", nullptr},
                                          {"/etc/hostname", nullptr},
                                          {"IgnorePreferences//GameConst", nullptr},
                                          {"", nullptr}}) {
        auto text = engine::Resources::LoadText(row.name);
        if (row.content == nullptr) {
            EXPECT_FALSE(text.has_value()) << row.name;
        } else {
            EXPECT_EQ(text.value_or("<none>"), row.content) << row.name;
        }
    }
}

}  // namespace

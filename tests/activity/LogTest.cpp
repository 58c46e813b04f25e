// The activity module's log on a frame-stepped player: console gates and the hook, the log hook's
// settings and life, daily files across midnight, the log window, and the folders' expiry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/ShowErrorPanel.h"
#include "activity/TessalySettings.h"
#include "engine/Application.h"
#include "engine/Diagnostics.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/WallClock.h"
#include "engine/gui/Gui.h"
#include "../engine/EngineTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace com::quorrel::tessaly;

// Reads in binary so that line ends compare byte for byte. A file that does not exist gives an
// empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The logger, settings, folders and hook switch are static state shared by the whole test program,
// so they are reset both before and after each test. The clock and the stack trace are fixed as
// well, which lets the tests compare whole records and file names.
class ActivityLog : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Logger::ResetForTesting();
        TessalySettings::ResetForTesting();
        LocalDirectoryHelper::ResetForTesting();
        LogHook::FunctionSwitch = nullptr;
        engine::StackTraceUtility::SetProvider([] { return std::string("at Test.Frame ()"); });
        // 2026-05-04 23:59:59.500 local (UTC+2).
        engine::WallClock::SetManual(1777931999500, 120);
    }
    void TearDown() override {
        engine::WallClock::Real();
        engine::StackTraceUtility::SetProvider(nullptr);
        LogHook::FunctionSwitch = nullptr;
        Logger::ResetForTesting();
        TessalySettings::ResetForTesting();
        LocalDirectoryHelper::ResetForTesting();
        EngineTest::TearDown();
    }
    LogHook* AddHook() {
        auto* node = engine::SceneObject::Create("TessalySceneNode");
        return node->AddComponent<LogHook>();
    }
    // The date is written year-month-day, as in 2026-05-04, and must be the local date on the
    // manual clock.
    std::string LogFile(const std::string& date) { return LocalDirectoryHelper::GetLogFolderPath() + "/log-" + date + ".log"; }
};

// Enable and LogLevel gate the console alone: an error passes at level 0, a warning needs 1, and a
// debug line passes at 3. HandleLog gets the bare message without the prefix, even when Enable is
// false.
TEST_F(ActivityLog, ConsoleLinesFollowTheGatesWhileTheHookHearsEverything) {
    struct Case {
        int level;
        bool enable;
        int logLevel;
        bool console;
    };
    const Case cases[] = {{Logger::ERROR, true, 0, true},  {Logger::WARNING, true, 0, false},
                          {Logger::DEBUG, true, 3, true},  {Logger::INFO, true, 1, false},
                          {Logger::ERROR, false, 3, false}, {Logger::WARNING, true, 1, true}};
    std::vector<int> heard;
    Logger::HandleLog = [&](const std::string& message, const std::string& trace, int level) {
        EXPECT_EQ(message, "m");
        EXPECT_EQ(trace, "at Test.Frame ()");
        heard.push_back(level);
    };
    for (const Case& c : cases) {
        Logger::Enable = c.enable;
        Logger::LogLevel = c.logLevel;
        // Emptied for each case, so the expected count is 1 or 0 and entries[0] belongs to this
        // case.
        log->Clear();
        switch (c.level) {
            case Logger::ERROR: Logger::LogError("m"); break;
            case Logger::WARNING: Logger::LogWarning("m"); break;
            case Logger::INFO: Logger::LogInfo("m"); break;
            default: Logger::Log("m"); break;
        }
        const auto& entries = log->Entries();
        ASSERT_EQ(entries.size(), c.console ? 1u : 0u) << "level " << c.level << " log level " << c.logLevel;
        if (c.console) {
            EXPECT_EQ(entries[0].message, "<b>[Tessaly]</b> m");
            // Errors print as warnings.
            EXPECT_EQ(entries[0].type, c.level <= Logger::WARNING ? engine::LogType::Warning : engine::LogType::Log);
        }
    }
    // One call for each case, including the three that print nothing.
    EXPECT_EQ(heard.size(), std::size(cases));
}

// In a product environment only the string "1" under log turns the file on; the number 1, a
// missing key, broken JSON and a missing file all leave it off. Outside a product environment the
// file is written whatever the setting says.
TEST_F(ActivityLog, TheLocalSettingDecidesTheFileInAProductEnvironment) {
    struct Row {
        const char* settings;  // null: no file
        bool product;
        bool file;
    };
    const Row rows[] = {{R"({"log":"1"})", true, true}, {R"({"log":1})", true, false}, {R"({})", true, false},
                        {"not json", true, false},      {nullptr, true, false},       {nullptr, false, true},
                        {R"({"log":1})", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings ? row.settings : "(none)");
        // Each row starts from an empty tree, otherwise the log file or settings.txt of an earlier
        // row would decide the result.
        fs::remove_all(LocalDirectoryHelper::GetTessalyRoot());
        LocalDirectoryHelper::CreateIfNotExists();
        if (row.settings) WriteText(LocalDirectoryHelper::GetSettingsFolderPath() + "/settings.txt", row.settings);
        Logger::ResetForTesting();
        TessalySettings::IsProductEnvironment = row.product;
        auto* hook = AddHook();
        // The hook needs a frame to start before it can receive the record logged next.
        Frame();
        Logger::LogInfo("hello");
        EXPECT_EQ(fs::exists(LogFile("2026-05-04")), row.file);
        // Destroyed at once, so that the next row runs with its own hook alone.
        engine::Object::DestroyImmediate(&hook->sceneObject());
    }
}

// Turning Enable off for a single frame drops HandleLog, and turning it on again does not bring it
// back, even after three more frames.
TEST_F(ActivityLog, OneFrameWithTheLogOffClearsTheHookForTheRestOfTheRun) {
    LocalDirectoryHelper::CreateIfNotExists();
    AddHook();
    Frame();
    ASSERT_TRUE(static_cast<bool>(Logger::HandleLog));
    Logger::Enable = false;
    Frame();
    EXPECT_FALSE(static_cast<bool>(Logger::HandleLog));
    Logger::Enable = true;
    Frames(3);
    EXPECT_FALSE(static_cast<bool>(Logger::HandleLog));
}

// No frame runs between the two records, so the file must be chosen from the clock when each
// record is written. A record is the level, two spaces and the local time with a colon before the
// milliseconds, then the message and the trace on lines of their own.
TEST_F(ActivityLog, RecordsAcrossMidnightGoToTheFileOfTheirOwnDate) {
    LocalDirectoryHelper::CreateIfNotExists();
    AddHook();
    Frame();
    Logger::LogWarning("before");
    engine::WallClock::Advance(600);  // 00:00:00.100 the next day
    Logger::Log("after");
    EXPECT_EQ(ReadText(LogFile("2026-05-04")), "1  2026-05-04 23:59:59:500\nbefore\nat Test.Frame ()\n");
    EXPECT_EQ(ReadText(LogFile("2026-05-05")), "3  2026-05-05 00:00:00:100\nafter\nat Test.Frame ()\n");
}

TEST_F(ActivityLog, TheLogWindowKeepsTheNewestRecordsAndItsButtonsWork) {
    LocalDirectoryHelper::CreateIfNotExists();
    TessalySettings::IsDebug = true;
    // The switch is set before the hook's first frame, since the window is expected on the node
    // right after it.
    LogHook::FunctionSwitch = [](std::string_view name) { return name == "console"; };
    auto* hook = AddHook();
    Frame();
    auto* console = hook->sceneObject().GetComponent<LogConsole>();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(hook->RecorderCount(), 2u);  // the writer, then the window
    // 101 debug records and one error make 102. The window keeps 100, so "debug 0" and "debug 1"
    // fall out and "debug 2" is the oldest left.
    for (int i = 0; i < 101; ++i) Logger::Log("debug " + std::to_string(i));
    Logger::LogError("bad\ndetail");
    ASSERT_EQ(console->Records().size(), 100u);
    EXPECT_EQ(console->Records().front().message, "debug 2");

    engine::GuiTestControl::Press("显示Tessaly LogGUI");
    Frame();
    EXPECT_TRUE(console->Visible());
    // Debug records are listed until this is pressed. Two frames follow, so that the pass examined
    // below is drawn after the change.
    engine::GuiTestControl::Press("显示Debug");
    Frame();
    Frame();
    // Only the error's first line is listed, in red.
    const engine::GuiControl* listed = nullptr;
    int buttons = 0;
    for (const auto& c : engine::GuiTestControl::LastPass()) {
        // A prefix test: it counts the record buttons "debug 2" and so on, but not the toggle,
        // whose text begins differently.
        if (c.kind == "Button" && c.text.rfind("debug", 0) == 0) ++buttons;
        if (c.kind == "Button" && c.text == "bad") listed = &c;
    }
    EXPECT_EQ(buttons, 0);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->color, (engine::Color{1, 0, 0, 1}));

    // Pressing a listed record selects it. The copy then holds the full record, with its level 0,
    // both message lines and the trace, although the list shows only "bad".
    engine::GuiTestControl::Press("bad");
    Frame();
    engine::GuiTestControl::Press("复制Log到剪贴板");
    Frame();
    EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "0\nbad\ndetail\nat Test.Frame ()");
    // Puts a file in the cookie folder first, so that finding it empty afterwards proves the
    // button deleted something.
    WriteText(LocalDirectoryHelper::GetCookieFolderPath() + "/c1", "x");
    engine::GuiTestControl::Press("清空缓存");
    Frame();
    EXPECT_TRUE(fs::is_empty(LocalDirectoryHelper::GetCookieFolderPath()));
    EXPECT_TRUE(fs::is_empty(LocalDirectoryHelper::GetLogFolderPath()));
    // Clearing the cache left the records in memory alone; this button is the one that empties
    // them.
    engine::GuiTestControl::Press("清空所有Log");
    Frame();
    EXPECT_TRUE(console->Records().empty());
}

TEST_F(ActivityLog, TheErrorWindowTakesErrorsOnlyAndShowsTheLastOne) {
    LocalDirectoryHelper::CreateIfNotExists();
    TessalySettings::IsDebug = true;
    LogHook::FunctionSwitch = [](std::string_view name) { return name == "errorPanel"; };
    auto* hook = AddHook();
    Frame();
    auto* panel = hook->sceneObject().GetComponent<ShowErrorPanel>();
    ASSERT_NE(panel, nullptr);
    // The window is centred with an eighth of the screen free on each side: a width of 800 would
    // give x 100 and width 600.
    EXPECT_EQ(panel->WindowRect(), (engine::Rect{engine::Screen::width() * 0.125f, engine::Screen::height() * 0.125f,
                                                 engine::Screen::width() * 0.75f, engine::Screen::height() * 0.75f}));
    // A warning neither opens the panel nor makes it draw any control.
    Logger::LogWarning("only a warning");
    Frame();
    EXPECT_FALSE(panel->Visible());
    EXPECT_TRUE(engine::GuiTestControl::LastPass().empty());

    Logger::LogError("first");
    // "second " and 2100 letters make 2107 characters. The label is cut to 2000, while the copy to
    // the clipboard below keeps them all, followed by the trace.
    Logger::LogError("second " + std::string(2100, 'x'));
    Frame();
    ASSERT_TRUE(panel->Visible());
    const engine::GuiControl* window = nullptr;
    const engine::GuiControl* message = nullptr;
    for (const auto& c : engine::GuiTestControl::LastPass()) {
        if (c.kind == "Window") window = &c;
        if (c.kind == "Label" && c.text.rfind("second", 0) == 0) message = &c;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text, "Console(请将日志截屏发送给对应的开发人员，发生错误时强制显示)");
    // The largest 32-bit signed integer.
    EXPECT_EQ(window->windowId, 2147483647);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text.size(), 2000u);

    engine::GuiTestControl::Press("复制Log到剪贴板");
    Frame();
    EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "second " + std::string(2100, 'x') + "\nat Test.Frame ()");
    engine::GuiTestControl::Press("关闭LogGUI");
    Frame();
    EXPECT_FALSE(panel->Visible());
    // Closing lasts only until the next error, which shows the panel again at once, without a
    // frame in between.
    Logger::LogError("third");
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(panel->TargetLog()->message, "third");
}

// The limit is inclusive: a file exactly 15.0 days old goes, one of 14.99 days stays. Asset,
// cookie and log folders are swept, while program and settings files survive even at 100 days.
TEST_F(ActivityLog, FilesExpireAfterFifteenDaysOutsideProgramAndSettings) {
    LocalDirectoryHelper::CreateIfNotExists();
    // Ages count back from the manual clock, not the machine's, because expiry is judged against
    // the same clock.
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(engine::WallClock::NowUtcMs()));
    auto place = [&](const std::string& folder, const std::string& name, double days) {
        const std::string path = folder + "/" + name;
        WriteText(path, "x");
        // 100 days are 8,640,000,000 ms, more than 32 bits hold, hence the 64-bit cast. The time
        // is set after the write, which would otherwise replace it with the current one.
        const auto when = now - std::chrono::milliseconds(static_cast<std::int64_t>(days * 86400000.0));
        fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
        return path;
    };
    const auto oldAsset = place(LocalDirectoryHelper::GetAssetFolderPath(), "a", 15.0);
    const auto newAsset = place(LocalDirectoryHelper::GetAssetFolderPath(), "b", 14.99);
    const auto oldCookie = place(LocalDirectoryHelper::GetCookieFolderPath(), "c", 20);
    const auto oldLog = place(LocalDirectoryHelper::GetLogFolderPath(), "log-old.log", 16);
    const auto program = place(LocalDirectoryHelper::GetProgramAssetFolderPath(), "p", 100);
    const auto settings = place(LocalDirectoryHelper::GetSettingsFolderPath(), "settings.txt", 100);
    // The sweep happens in this call, so all files must be in place with their times before it.
    LocalDirectoryHelper::Initialize();
    EXPECT_FALSE(fs::exists(oldAsset));
    EXPECT_TRUE(fs::exists(newAsset));
    EXPECT_FALSE(fs::exists(oldCookie));
    EXPECT_FALSE(fs::exists(oldLog));
    EXPECT_TRUE(fs::exists(program));
    EXPECT_TRUE(fs::exists(settings));

    // A URL of a file outside the module's tree deletes nothing.
    const std::string outside = dir.str() + "/outside.txt";
    WriteText(outside, "keep");
    LocalDirectoryHelper::DeleteAssetByUrl("file://" + outside);
    EXPECT_TRUE(fs::exists(outside));
    // The same form of URL does delete a file inside the tree, which shows that the location alone
    // spared the one outside.
    LocalDirectoryHelper::DeleteAssetByUrl("file://" + newAsset);
    EXPECT_FALSE(fs::exists(newAsset));
}

// Initialize runs twice to show that a repeat leaves the codes where they were instead of counting
// on. This test has no fixture, so the first port check relies on the product flag being off on
// entry.
TEST(ActivityErrorCodes, InitializeGivesTheCodesTheirValuesEveryTime) {
    ErrorCodeConfig::Initialize();
    ErrorCodeConfig::Initialize();
    EXPECT_EQ(ErrorCode::ASSET_PARSE_FAILED, 1355988);
    EXPECT_EQ(ErrorCode::ASSET_LOAD_FAILED, 1355992);
    EXPECT_EQ(ErrorCode::START_RELOAD, 1356009);
    EXPECT_EQ(ErrorCode::CGI_CONTENT_ERROR_DETAIL, 1356014);
    EXPECT_EQ(TessalySettings::GetBrokerPort(), 10007);
    TessalySettings::IsProductEnvironment = true;
    EXPECT_EQ(TessalySettings::GetBrokerPort(), 5692);
    EXPECT_FALSE(TessalySettings::GetBrokerAlternateIp1().empty());
    // Turns the flag back off, both for the checks below and because nothing resets it after this
    // test.
    TessalySettings::IsProductEnvironment = false;
    EXPECT_TRUE(TessalySettings::GetBrokerAlternateIp1().empty());
    EXPECT_EQ(TessalySettings::GetObelHost(), TessalySettings::GetBrokerHost());
    EXPECT_EQ(TessalySettings::GetObelPort(), 4567);
    EXPECT_EQ(TessalySettings::Deployment().teaKey.size(), 16u);
}

}  // namespace

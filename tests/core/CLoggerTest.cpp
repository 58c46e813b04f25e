/*
 * Checks the logger from the single file recorder up to the static front end that scripts and
 * native code call. A recorder copies the previous run's file aside, starts an empty one and
 * appends tagged lines. The front end picks its flags from the kind of build on the first Init,
 * prints to the engine console and writes to three recorders: general, resource and time. Errors
 * take a longer way: they are printed first, and a hook on the engine log, installed by Init,
 * writes them to the general file. Flags, recorders and hook are static, so the order of platform
 * settings, Init and flag changes matters in these tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/CLogger.h"
#include "core/LoggerTestSupport.h"
#include "engine/WebRequest.h"

using Framework::CLogger;
using Framework::FileLogRecorder;
using kivtest::LinesWithTag;
using kivtest::ReadFile;
using kivtest::WriteFile;

namespace fs = std::filesystem;

class CLoggerTest : public kivtest::LoggerTest {};

TEST(FileLogRecorderFormat, LineIsTagTimeMessageCrLf) {
    // The line break inside the message is kept as it is, so a record may span several lines; its
    // end is the CR LF.
    const std::string line = FileLogRecorder::FormatLine("[WARN：", "two\nlines");
    // Year, then month, day, hour, minute and second without leading zeros.
    static const std::regex pattern(
        "\\[WARN：[0-9]{4}-([1-9]|1[0-2])-([1-9]|[12][0-9]|3[01]) ([0-9]|1[0-9]|2[0-3]):([0-9]|[1-5][0-9]):([0-9]|[1-5][0-9])\\]two\nlines\r\n");
    // regex_match must cover the whole string, so the final CR LF is required and nothing may
    // follow it.
    EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    EXPECT_EQ(std::string(FileLogRecorder::kPrevMarker).size(), 75u);
}

TEST_F(CLoggerTest, RecorderCopiesThePreviousRunAndStartsEmpty) {
    const std::string current = Persistent("unit.log");
    const std::string prev = Persistent("unit-prev.log");
    WriteFile(prev, "stale copy");
    {
        // First run: nothing to copy, the stale copy is neither used nor removed.
        FileLogRecorder r("unit");
        EXPECT_EQ(r.LogFilePath(), current);
        // "NULL" is the text for a missing previous run. The stale copy on disk does not count as
        // one, because this recorder did not make it.
        EXPECT_EQ(r.GetPrevContent(), "NULL");
        r.Log("hello");
        r.LogWarn("careful");
        r.LogError("broken\nsecond line");
        // The file is read while the recorder is still open, so its lines must have reached the
        // file by then and not wait for the destructor.
        EXPECT_EQ(r.GetContent(), ReadFile(current));
        EXPECT_EQ(LinesWithTag(r.GetContent(), "[INFO："), std::vector<std::string>{"hello"});
        EXPECT_EQ(LinesWithTag(r.GetContent(), "[WARN："), std::vector<std::string>{"careful"});
        EXPECT_EQ(LinesWithTag(r.GetContent(), "[ERROR："), std::vector<std::string>{"broken\nsecond line"});
    }
    EXPECT_EQ(ReadFile(prev), "stale copy");
    // Saved before the second recorder is built, because its construction empties the current
    // file.
    const std::string firstRun = ReadFile(current);

    FileLogRecorder second("unit");
    EXPECT_EQ(second.prevLogFilePath(), prev);
    // The copy replaces the stale one instead of being appended to it.
    EXPECT_EQ(ReadFile(prev), firstRun);
    EXPECT_EQ(second.GetContent(), "");
    EXPECT_EQ(second.GetPrevContent(), std::string(FileLogRecorder::kPrevMarker) + firstRun);
    second.Log("next");
    // New lines in the current log do not show up in the previous content, and a second call gives
    // the full text again.
    EXPECT_EQ(second.GetPrevContent(), std::string(FileLogRecorder::kPrevMarker) + firstRun);  // reused reader
}

TEST_F(CLoggerTest, LogFolderDependsOnThePlatform) {
    engine::Application::SetDataPath(dir.str() + "/data");
    struct Case {
        engine::RuntimePlatform platform;
        std::string path;
    };
    const std::vector<Case> cases = {
        {engine::RuntimePlatform::Android, dir.str() + "/persistent/x.log"},
        {engine::RuntimePlatform::LinuxPlayer, dir.str() + "/persistent/x.log"},
        {engine::RuntimePlatform::IPhonePlayer, dir.str() + "/persistent/x.log"},
        {engine::RuntimePlatform::WindowsEditor, dir.str() + "/data/../x.log"},
        {engine::RuntimePlatform::OSXPlayer, dir.str() + "/data/../x.log"},
    };
    // The editor and desktop cases go one level above the data folder, while Linux goes with the
    // phones to the persistent folder. The ".." stays in the path, which is compared as text.
    for (const auto& c : cases) {
        engine::Application::SetPlatform(c.platform);
        EXPECT_EQ(FileLogRecorder::PathFor("x"), c.path) << engine::ToString(c.platform);
    }
}

TEST_F(CLoggerTest, UnopenableFileIsReportedAndLinesAreDropped) {
    engine::Application::SetPersistentDataPath(dir.str() + "/persistent");
    fs::create_directories(Persistent("blocked.log"));  // a folder where the file should be
    FileLogRecorder r("blocked");
    // The constructor does not throw: the failure becomes one engine error, and the recorder stays
    // usable as an object that drops its lines.
    EXPECT_EQ(log->Count(engine::LogType::Error, "Cannot open log file"), 1);
    r.Log("lost");
    // Writing is silent about the missing file, reading is not.
    EXPECT_THROW(r.GetContent(), std::runtime_error);
}

TEST_F(CLoggerTest, DebugBuildLogsEveryLevelAndErrorsReachTheFileThroughTheEngineHook) {
    // The general file gets errors through the hook alone, so before Init the message appears on
    // the console and nowhere else.
    CLogger::LogError("before init");  // printed, but no hook yet
    EXPECT_EQ(log->Count(engine::LogType::Error, "before init"), 1);
    EXPECT_TRUE(GeneralLines("[ERROR：").empty());

    CLogger::Init();
    EXPECT_TRUE(CLogger::isInit());
    EXPECT_TRUE(CLogger::isDebugBuild);
    EXPECT_TRUE(CLogger::generalRecorder().supportMTR());

    CLogger::Log("plain");
    CLogger::Log("coloured", "#ff0000");
    CLogger::Log("blank colour", "  ");
    CLogger::LogWarn("warned");
    CLogger::LogError("failed");
    engine::Debug::LogError("engine error");
    // The hook joins message and stack trace with a newline, which gives "thrown\nat frame 1" in
    // the file.
    engine::Debug::Write(engine::LogType::Exception, "thrown", "at frame 1");
    engine::Debug::LogWarning("engine warning");  // only errors and exceptions are hooked
    CLogger::LogException(std::out_of_range("bad index"));

    EXPECT_EQ(log->Count(engine::LogType::Log, "<color=#ff0000>coloured</color>"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Log, "blank colour"), 1);
    // The whole run holds one colour tag, the one for the red line: a colour of blanks counts as
    // none.
    EXPECT_EQ(log->Count(engine::LogType::Log, "<color"), 1);
    EXPECT_EQ(GeneralLines("[INFO："), (std::vector<std::string>{"plain", "coloured", "blank colour"}));
    // The logger writes its own warnings to the file directly, so the engine's warning, which
    // would need the hook, is absent.
    EXPECT_EQ(GeneralLines("[WARN："), std::vector<std::string>{"warned"});
    // Entries appear in call order, whether they came from the logger or the engine. Without a
    // stack trace an entry ends in the joining newline; that of LogException has one more.
    EXPECT_EQ(GeneralLines("[ERROR："), (std::vector<std::string>{"failed\n", "engine error\n", "thrown\nat frame 1", "bad index\n\n"}));

    // A second Init installs nothing twice and leaves changed flags alone.
    CLogger::enableLog = false;
    CLogger::Init();
    EXPECT_FALSE(CLogger::enableLog);
    engine::Debug::LogError("once");
    EXPECT_EQ(GeneralLines("[ERROR：").back(), "once\n");
    // Four earlier entries and one new one; a hook installed twice would have written "once" twice
    // and made six.
    EXPECT_EQ(GeneralLines("[ERROR：").size(), 5u);
}

TEST_F(CLoggerTest, ErrorSwitchSilencesOnlyTheLoggersOwnErrors) {
    CLogger::Init();
    // The switch is read when an error is logged, so it works after Init.
    CLogger::enableErrorLog = false;
    CLogger::LogError("own");
    CLogger::LogException(std::runtime_error("own exception"));
    // The hook itself does not look at the switch, so errors raised elsewhere in the engine still
    // reach the file.
    engine::Debug::LogError("other code");
    EXPECT_EQ(log->Count(engine::LogType::Error, "own"), 0);
    EXPECT_EQ(GeneralLines("[ERROR："), std::vector<std::string>{"other code\n"});
}

TEST_F(CLoggerTest, ReleaseBuildKeepsOnlyForcedLinesAndErrors) {
    // Has to come before Init, which derives isDebugBuild and the level flags from it.
    engine::Application::SetIsDebugBuild(false);
    CLogger::Init();
    EXPECT_FALSE(CLogger::isDebugBuild);
    EXPECT_FALSE(CLogger::enableLog);
    EXPECT_FALSE(CLogger::enableWarnLog);
    EXPECT_TRUE(CLogger::enableErrorLog);

    CLogger::Log("info");
    CLogger::LogWarn("warning");
    CLogger::ForceLog("milestone");
    CLogger::LogError("error");
    CLogger::LogResource("resource");
    CLogger::LogTimeStamp("stamp");

    EXPECT_EQ(log->Count(engine::LogType::Log, "info"), 0);
    // Counted without a text, so a warning of any content would fail this.
    EXPECT_EQ(log->Count(engine::LogType::Warning), 0);
    EXPECT_EQ(log->Count(engine::LogType::Log, "<color=#ffffff>milestone</color>"), 1);
    EXPECT_EQ(GeneralLines("[INFO："), std::vector<std::string>{"milestone"});
    EXPECT_TRUE(GeneralLines("[WARN：").empty());
    // Errors stay on in a release build, and the hook is installed there as well.
    EXPECT_EQ(GeneralLines("[ERROR："), std::vector<std::string>{"error\n"});
    // The resource and time logs were never used: their files are untouched.
    EXPECT_FALSE(fs::exists(Persistent("resource.log")));
    EXPECT_FALSE(fs::exists(Persistent("time.log")));

    // The editor counts as a development build.
    CLogger::ResetForTesting();
    // The debug setting is still false from above, so the editor flag alone turns the logs back
    // on. The reset is needed because a repeated Init leaves the flags alone.
    engine::Application::SetIsEditor(true);
    CLogger::Init();
    EXPECT_TRUE(CLogger::isDebugBuild);
    EXPECT_TRUE(CLogger::enableLog);
}

TEST_F(CLoggerTest, ResourceAndTimeLogsAreCreatedOnFirstUse) {
    // Asking for the general recorder creates its file, even before Init; the other two wait for
    // their first line.
    CLogger::generalRecorder();
    EXPECT_TRUE(fs::exists(Persistent("quillan.log")));
    EXPECT_FALSE(fs::exists(Persistent("resource.log")));
    CLogger::Init();
    CLogger::LogResource("bundle a");
    CLogger::LogTimeStamp("boot");
    EXPECT_EQ(log->Count(engine::LogType::Log, "bundle a"), 0);  // no console line
    EXPECT_EQ(LinesWithTag(ReadFile(Persistent("resource.log")), "[INFO："), std::vector<std::string>{"bundle a"});
    const auto stamps = LinesWithTag(ReadFile(Persistent("time.log")), "[INFO：");
    ASSERT_EQ(stamps.size(), 1u);
    // The stamp appends the elapsed milliseconds to the label, such as boot[elapsedMs=12]. The
    // number varies from run to run, so a pattern checks it.
    EXPECT_TRUE(std::regex_match(stamps[0], std::regex("boot\\[elapsedMs=[0-9]+\\]"))) << stamps[0];
}

TEST_F(CLoggerTest, EveryEscapedExceptionIsWrittenWhateverItsType) {
    CLogger::Init();
    // A type the logger does not know: its message has to be found through the std::exception
    // base.
    struct Derived : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    CLogger::_OnUncaughtExceptionHandler(std::make_exception_ptr(std::exception()));
    CLogger::_OnUncaughtExceptionHandler(std::make_exception_ptr(Derived("derived")));
    // An int has no message to ask for, so it is written as "unknown exception".
    CLogger::_OnUncaughtExceptionHandler(std::make_exception_ptr(42));
    // A null pointer carries no exception and adds no line.
    CLogger::_OnUncaughtExceptionHandler(nullptr);
    CLogger::enableErrorLog = false;
    // Unlike the engine hook, this handler obeys the error switch.
    CLogger::_OnUncaughtExceptionHandler(std::make_exception_ptr(Derived("switched off")));
    EXPECT_EQ(GeneralLines("[ERROR："), (std::vector<std::string>{"std::exception\n", "derived\n", "unknown exception\n"}));
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);  // written, not printed
}

TEST_F(CLoggerTest, ExceptionEscapingAThreadReachesTheGeneralLogBeforeTheProcessEnds) {
    // Forked without re-running the program, so the child logs into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Worked out in the parent, which reads the file after the child has died.
    const std::string path = Persistent("quillan.log");
    // An exception that leaves a thread function ends in std::terminate, so the child dies before
    // join returns. The empty pattern accepts whatever it prints on the way.
    EXPECT_DEATH(
        {
            CLogger::ResetForTesting();
            CLogger::Init();
            std::thread([] { throw std::logic_error("escaped from a worker"); }).join();
        },
        "");
    // The line survives the abrupt end, so it must be written out before the process stops,
    // without relying on destructors.
    EXPECT_EQ(LinesWithTag(ReadFile(path), "[ERROR："), std::vector<std::string>{"escaped from a worker\n"});
}

TEST_F(CLoggerTest, UploadsSendOneFieldEachThroughTheRegisteredTransport) {
    struct Sent {
        std::string url;
        std::vector<std::pair<std::string, std::string>> fields;
        float timeout;
    };
    std::vector<Sent> sent;
    // Stands in for the network: uploads land in sent, which the lambda holds by reference, so the
    // checks can look at address, fields and timeout.
    CLogger::SetWebFormPost([&](const std::string& url, const engine::WebForm& form, float timeout) {
        sent.push_back({url, form.Fields(), timeout});
    });
    CLogger::Init();
    CLogger::Log("general line");
    CLogger::LogTimeStamp("t");
    CLogger::LogResource("r");

    CLogger::SendGeneralLogToWeb();  // no URL yet
    EXPECT_TRUE(sent.empty());

    CLogger::SetWebLogUrl("http://127.0.0.1:1/log");
    CLogger::enableLog = false;
    CLogger::SendGeneralLogToWeb();
    CLogger::SendTimeLogToWeb();
    CLogger::SendResourceLogToWeb();
    // Both uploads come from the general call: first the current content, then that of the
    // previous run. The time and resource calls add nothing while enableLog is false.
    ASSERT_EQ(sent.size(), 2u);  // the general log ignores enableLog, the others do not
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:1/log");
    EXPECT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].first, "log");
    EXPECT_EQ(sent[0].fields[0].second, CLogger::generalRecorder().GetContent());
    // No earlier run exists in this test's folder, so the previous content is the text "NULL".
    // Both general uploads use the field name "log".
    EXPECT_EQ(sent[1].fields[0], (std::pair<std::string, std::string>{"log", "NULL"}));
    EXPECT_EQ(sent[0].timeout, 10.0f);

    CLogger::enableLog = true;
    CLogger::SendTimeLogToWeb();
    CLogger::SendResourceLogToWeb();
    // The time and resource calls add one upload each, under field names of their own.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].fields[0].first, "time");
    EXPECT_NE(sent[2].fields[0].second.find("t[elapsedMs="), std::string::npos);
    EXPECT_EQ(sent[3].fields[0].first, "resource");
    EXPECT_EQ(LinesWithTag(sent[3].fields[0].second, "[INFO："), std::vector<std::string>{"r"});

    // Without a transport the upload is dropped with a warning.
    CLogger::SetWebFormPost(nullptr);
    CLogger::SendGeneralLogToWeb();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "Log upload dropped"), 2);
}

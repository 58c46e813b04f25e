// The player program in-process: its command line, the bundled sample package, signals and bad
// packages.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Client.h"
#include "app/ClientArgs.h"
#include "engine/Component.h"
#include "engine/EngineTestSupport.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"

namespace {

using kiv::app::ClientOptions;
using kiv::app::ParseClientArgs;
using kiv::app::RunClient;

// The good rows compare nine option fields each, so a row also shows that its arguments leave the
// rest of those fields at their defaults.
TEST(ClientArgs, ParsesEveryOptionAndRefusesBadOnes) {
    struct Good {
        std::vector<std::string> args;
        ClientOptions expected;
    };
    // Values follow the order package, data, frames, seconds, fast, help, uiDump, uiDumpAt, input.
    // In frames and seconds -1 means not given, which keeps an explicit --frames 0 apart from no
    // --frames. The rows mix the spaced and the = form, and a repeated --ui-dump-at adds to the
    // list: 2 and then 5 give {2, 5}.
    const std::vector<Good> good = {
        {{}, {}},
        {{"--package", "/p", "--data=/d", "--fast"}, {"/p", "/d", -1, -1, true, false, "", {}, ""}},
        {{"--frames", "0"}, {"", "", 0, -1, false, false, "", {}, ""}},
        {{"--seconds=2.5"}, {"", "", -1, 2.5, false, false, "", {}, ""}},
        {{"--help"}, {"", "", -1, -1, false, true, "", {}, ""}},
        {{"--ui-dump", "json", "--ui-dump-at", "2", "--ui-dump-at=5"}, {"", "", -1, -1, false, false, "json", {2, 5}, ""}},
        {{"--input", "taps.jsonl"}, {"", "", -1, -1, false, false, "", {}, "taps.jsonl"}},
    };
    for (const auto& row : good) {
        auto parsed = ParseClientArgs(row.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.package, row.expected.package);
        EXPECT_EQ(parsed.options.data, row.expected.data);
        EXPECT_EQ(parsed.options.frames, row.expected.frames);
        EXPECT_EQ(parsed.options.seconds, row.expected.seconds);
        EXPECT_EQ(parsed.options.fast, row.expected.fast);
        EXPECT_EQ(parsed.options.help, row.expected.help);
        EXPECT_EQ(parsed.options.uiDump, row.expected.uiDump);
        EXPECT_EQ(parsed.options.uiDumpAt, row.expected.uiDumpAt);
        EXPECT_EQ(parsed.options.input, row.expected.input);
    }
    // The update URL and the render log are no part of the rows' comparison, so they are checked
    // on their own.
    EXPECT_EQ(ParseClientArgs({"--update-url", "http://127.0.0.1:9"}).options.updateUrl, "http://127.0.0.1:9");
    const auto render = ParseClientArgs({"--render-log", "json", "--render-log-at", "2", "--render-log-at=4"});
    ASSERT_TRUE(render.ok) << render.error;
    EXPECT_EQ(render.options.renderLog, "json");
    EXPECT_EQ(render.options.renderLogAt, (std::vector<long>{2, 4}));
    EXPECT_FALSE(ParseClientArgs({"--update-url"}).ok);
    EXPECT_FALSE(ParseClientArgs({"--update-url="}).ok);
    // Each row breaks one rule: a value that is absent or empty, negative, followed by stray
    // characters, zero or not finite; --frames together with --seconds; a value on a plain switch;
    // an unknown option or a bare word; a format other than json or text; a dump frame without its
    // dump format, or a dump frame 0, as frames count from 1.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},          {"--frames", "-1"},   {"--frames", "3x"},    {"--seconds", "0"},
        {"--seconds", "nan"},  {"--seconds", "inf"}, {"--package"},         {"--data="},
        {"--frames", "1", "--seconds", "1"},         {"--fast=yes"},        {"--bogus"},
        {"scene.json"},        {"--ui-dump", "xml"}, {"--ui-dump-at", "3"},
        {"--ui-dump=text", "--ui-dump-at", "0"},    {"--input"},           {"--input="},
        {"--render-log", "xml"},                   {"--render-log-at", "2"}, {"--render-log=text", "--render-log-at", "0"},
    };
    // A refusal must also carry a message. The failure text prints args[0], so a row needs at
    // least one argument.
    for (const auto& args : bad) {
        auto parsed = ParseClientArgs(args);
        EXPECT_FALSE(parsed.ok) << args[0];
        EXPECT_FALSE(parsed.error.empty());
    }
    const std::string usage = kiv::app::ClientUsage("kiv-client");
    EXPECT_NE(usage.find("--update-url"), std::string::npos);
    for (const char* option : {"--package", "--data", "--frames", "--seconds", "--fast", "--ui-dump", "--ui-dump-at", "--render-log", "--render-log-at", "--input", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// RunClient works on process-wide state, so the fixture clears that state before and after each
// test. The package and the data folder both lie in dir, which lives as long as the test: several
// runs in one test therefore see the same preferences.
class Client : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        engine::Debug::SetConsoleEnabled(false);
        engine::PlayerPrefs::Reload();
        // The capture starts after the resets, so it holds only what the test itself causes.
        log = std::make_unique<kivtest::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        engine::PlayerPrefs::Reload();
        engine::Debug::SetConsoleEnabled(true);
        engine::Application::Reset();
    }
    // Reloads first, so that the count comes from what the run saved and not from values left in
    // memory. It is 0 when the key was never written.
    int Runs() {
        engine::PlayerPrefs::Reload();
        return engine::PlayerPrefs::GetInt("Demo.Heartbeat.runs", 0);
    }
    // The temporary stream closes at the end of its statement, so the file is complete before the
    // path is returned. A second call in the same test overwrites scenes.json in the same folder.
    std::string Package(const std::string& scenesJson) {
        auto pkg = dir.path() / "package";
        std::filesystem::create_directories(pkg);
        std::ofstream(pkg / "scenes.json") << scenesJson;
        return pkg.string();
    }

    kivtest::TempDir dir;
    std::unique_ptr<kivtest::LogCapture> log;
};

// Three runs share one data folder and end in three ways: by the default, by seconds and by
// frames. The saved run count must go 1, 2, 3, which shows that each run reads what the one before
// it saved.
TEST_F(Client, RunsAPackageAndKeepsItsPreferences) {
    ClientOptions options;
    options.package = Package(R"({"scenes": [{"name": "Start", "objects": [{"name": "Start", "components": [
        {"type": "Demo.Heartbeat", "fields": {"interval": 1.0}}]}]}]})");
    options.data = dir.str() + "/data";
    options.fast = true;
    ASSERT_EQ(RunClient(options), 0);
    // With an interval of 1.0 the beats fall on whole seconds, so the second line reads "Heartbeat
    // 2 at 2.00 s".
    for (int beat = 1; beat <= 3; ++beat) {
        EXPECT_EQ(log->Count(engine::LogType::Log, "Heartbeat " + std::to_string(beat) + " at " +
                                                       std::to_string(beat) + ".00 s"),
                  1);
    }
    EXPECT_EQ(log->Count(engine::LogType::Log, "Heartbeat 4"), 0) << "quits after 3 s by default";
    EXPECT_EQ(log->Count(engine::LogType::Log, "application quit after 3 beats"), 1);
    EXPECT_EQ(engine::Application::streamingAssetsPath(), options.package);
    EXPECT_EQ(engine::Application::temporaryCachePath(), dir.str() + "/data/cache");
    EXPECT_TRUE(std::filesystem::is_directory(dir.str() + "/data/cache")) << "made on first use";
    EXPECT_EQ(Runs(), 1);

    options.seconds = 1.5;  // --seconds also sets when the heartbeat quits
    // Counts cover the whole captured log, so the first run's second beat would still be counted
    // without this. In 1.5 s only the beat at 1.00 s fits.
    log->Clear();
    ASSERT_EQ(RunClient(options), 0);
    EXPECT_EQ(log->Count(engine::LogType::Log, "Heartbeat 2"), 0);
    EXPECT_EQ(log->Count(engine::LogType::Log, "quitting after 1.50 s"), 1);
    EXPECT_EQ(Runs(), 2);

    // Seconds goes back to unset, since the frame limit alone is to end this run.
    options.seconds = -1;
    options.frames = 5;
    ASSERT_EQ(RunClient(options), 0);
    EXPECT_EQ(engine::Time::frameCount(), 5);
    EXPECT_EQ(Runs(), 3);
}

// Sends the process SIGTERM from inside a frame, as a shell would.
class Signaller : public engine::Component {
    KIV_TYPE(Signaller, engine::Component, "Test.Signaller")
    void Update() override {
        // The equality sends the signal once, and std::raise returns only after the handler has
        // run, so the frame then carries on to its end.
        if (engine::Time::frameCount() == 10) std::raise(SIGTERM);
    }
};

TEST_F(Client, ASignalQuitsNormally) {
    // The scene names the component by its string, so the type must be registered before RunClient
    // loads the package.
    engine::RegisterType<Signaller>();
    ClientOptions options;
    options.package = Package(R"({"scenes": [{"name": "S", "objects": [{"name": "o", "components": [
        {"type": "Demo.Heartbeat", "fields": {"quitAfter": 0}}, {"type": "Test.Signaller"}]}]}]})");
    options.data = dir.str() + "/data";
    options.fast = true;
    ASSERT_EQ(RunClient(options), 0);
    // The frame that raised the signal is the last one: no eleventh frame begins.
    EXPECT_EQ(engine::Time::frameCount(), 10);
    EXPECT_EQ(log->Count(engine::LogType::Log, "application quit"), 1) << "quit callbacks ran";
    EXPECT_EQ(Runs(), 1) << "preferences saved";
}

TEST_F(Client, AnUnusablePackageEndsWithCodeTwo) {
    struct Row {
        const char* scenes;  // null: no package folder at all
        const char* logged;
    };
    // The rows fail at successive stages: finding the folder, parsing the JSON, reading a scene's
    // name, and having a scene to start.
    for (const Row& row : std::vector<Row>{{nullptr, "does not exist"},
                                          {"{ not json", "not valid JSON"},
                                          {R"({"scenes": [{"name": ""}]})", "non-empty"},
                                          {R"({"scenes": []})", "lists no scenes"}}) {
        // Each row expects exactly one matching error, so the messages of the row before must go.
        log->Clear();
        ClientOptions options;
        options.package = row.scenes != nullptr ? Package(row.scenes) : dir.str() + "/nowhere";
        options.data = dir.str() + "/data";
        options.fast = true;
        EXPECT_EQ(RunClient(options), 2) << row.logged;
        EXPECT_EQ(log->Count(engine::LogType::Error, row.logged), 1) << row.logged;
    }
}

}  // namespace

// kiv-client as a user runs it: the sample package's canvas printed by --ui-dump json.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/RunCommand.h"
#include "support/TempDir.h"

namespace {

using kivtest::RunCommand;

const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const auto& c : node["children"]) {
        if (c.value("name", "") == name) return &c;
    }
    return nullptr;
}

TEST(UiDump, KivClientPrintsTheSampleCanvasAsJson) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out =
        RunCommand(std::string(KIV_BUILD_DIR) + "/app/kiv-client --frames 3 --ui-dump json --data " + dir.str() + " 2>/dev/null", status);
    ASSERT_EQ(status, 0) << out;
    // Log lines share standard output; the dump is the one JSON line.
    nlohmann::json dump;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"canvases\"", 0) == 0) dump = nlohmann::json::parse(line, nullptr, false);
    }
    ASSERT_TRUE(dump.is_object()) << out;
    EXPECT_EQ(dump["frame"], 3);
    ASSERT_EQ(dump["canvases"].size(), 1u);
    const auto& canvas = dump["canvases"][0];
    EXPECT_EQ(canvas["name"], "Canvas");
    // 1280 x 720 against 1920 x 1080: the canvas is 1920 x 1080 units over the whole screen.
    EXPECT_EQ(canvas["rect"], nlohmann::json::array({-960, -540, 1920, 1080}));
    EXPECT_EQ(canvas["screen"], nlohmann::json::array({0, 0, 1280, 720}));
    const auto* panel = Child(canvas, "Panel");
    ASSERT_NE(panel, nullptr);
    // Fitted to its two lines: padding 10 + 48 + spacing 8 + 28.8 + padding 10.
    EXPECT_NEAR((*panel)["rect"][3].get<double>(), 104.8, 0.01);
    EXPECT_NEAR((*panel)["rect"][1].get<double>(), 540 - 40 - 104.8, 0.01);
    EXPECT_NEAR((*panel)["screen"][2].get<double>(), 400, 0.01);
    EXPECT_EQ((*panel)["sprite"], nullptr);
    const auto* title = Child(*panel, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)["text"], "KIV demo");
    EXPECT_EQ((*title)["color"], nlohmann::json::array({1, 1, 1, 1}));
    EXPECT_EQ((*title)["active"], true);
    EXPECT_NEAR((*title)["rect"][2].get<double>(), 560, 0.01);
    ASSERT_NE(Child(*panel, "Status"), nullptr);
}

TEST(UiDump, KivClientPrintsTextDumpsAtTheFramesAsked) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = RunCommand(std::string(KIV_BUILD_DIR) +
                                           "/app/kiv-client --frames 4 --ui-dump text --ui-dump-at 1 --ui-dump-at 3 --data " +
                                           dir.str() + " 2>/dev/null",
                                       status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("UI dump at frame 1\n  Canvas "), std::string::npos) << out;
    EXPECT_NE(out.find("UI dump at frame 3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("UI dump at frame 4"), std::string::npos) << "only the frames asked";
    EXPECT_NE(out.find("      Title color=(1.0, 1.0, 1.0, 1.0) rect=(-280.0, 442.0, 560.0, 48.0)"), std::string::npos) << out;
}

// A replay file taps the sample's button (its centre is at screen point 640, 293) once the
// bootstrap script has wired it up; the dump shows the label the script set.
TEST(UiDump, AReplayedTapChangesTheSampleButtonsLabel) {
    kivtest::TempDir dir;
    const std::string replay = dir.str() + "/tap.jsonl";
    std::ofstream(replay) << "# a tap on the button\n"
                             "{\"frame\": 100, \"touch\": {\"action\": \"down\", \"x\": 640, \"y\": 293}}\n"
                             "{\"frame\": 101, \"touch\": {\"action\": \"up\", \"x\": 640, \"y\": 293}}\n";
    int status = -1;
    const std::string out = RunCommand(std::string(KIV_BUILD_DIR) + "/app/kiv-client --fast --frames 120 --input " + replay +
                                           " --ui-dump text --data " + dir.str() + "/data 2>&1",
                                       status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[bootstrap] button tapped"), std::string::npos) << out;
    EXPECT_NE(out.find("      Label color=(1.0, 1.0, 1.0, 1.0)"), std::string::npos) << out;
    EXPECT_NE(out.find("text=\"Tapped 1 time\""), std::string::npos) << out;
}

TEST(UiDump, AMalformedReplayLineStopsTheRunBeforeItStarts) {
    kivtest::TempDir dir;
    const std::string replay = dir.str() + "/bad.jsonl";
    std::ofstream(replay) << "{\"frame\": 5, \"text\": \"ok\"}\n\n{\"frame\": 6, \"touch\": {\"action\": \"press\", \"x\": 1, \"y\": 2}}\n";
    int status = -1;
    const std::string out = RunCommand(std::string(KIV_BUILD_DIR) + "/app/kiv-client --fast --frames 5 --input " + replay +
                                           " --data " + dir.str() + "/data 2>&1",
                                       status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("input line 3: touch action"), std::string::npos) << out;
    EXPECT_EQ(out.find("[bootstrap] started"), std::string::npos) << "the run must not start";
}

// The sample's item list under the replay of samples/list-drags.jsonl: two drags move the same
// few cells on to later items, each showing its own; then a page and a glide to item 5000, which
// the dump shows.
TEST(UiDump, ReplayedDragsScrollTheSampleListOnTheSameCells) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = RunCommand(std::string(KIV_BUILD_DIR) + "/app/kiv-client --fast --seconds 4 --input " +
                                           KIV_TEST_DATA_DIR + "/../samples/list-drags.jsonl --ui-dump text --data " +
                                           dir.str() + "/data 2>&1",
                                       status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("list open with 10000 items: first item 0, 12 cells live of 12 made, each shows its item: true"),
              std::string::npos)
        << out;
    // After the opening, the list makes no more cells than its largest view needs (five rows).
    std::vector<int> firstItems;
    int made = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("[bootstrap] list ");
        if (at == std::string::npos || line.find("open with") != std::string::npos) continue;
        SCOPED_TRACE(line);
        EXPECT_NE(line.find("each shows its item: true"), std::string::npos);
        int first = -1, live = -1, cells = -1;
        const auto numbers = line.find(": first item ");
        ASSERT_NE(numbers, std::string::npos);
        ASSERT_EQ(std::sscanf(line.c_str() + numbers, ": first item %d, %d cells live of %d made", &first, &live, &cells), 3);
        if (made < 0) made = cells;
        EXPECT_EQ(cells, made);
        EXPECT_LE(cells, 15);
        firstItems.push_back(first);
    }
    ASSERT_EQ(firstItems.size(), 4u) << out;  // two drags, the page, the focus
    EXPECT_GT(firstItems[0], 0);
    EXPECT_GT(firstItems[1], firstItems[0]);
    EXPECT_EQ(firstItems[2], 24);    // page 3: the first item of its screen
    EXPECT_EQ(firstItems[3], 4998);  // the line of item 5000
    EXPECT_NE(out.find("list on page 3"), std::string::npos);
    EXPECT_NE(out.find("text=\"Item 5000\""), std::string::npos) << out;
}

}  // namespace

// A debug build of the sample adds the debug overlay: its hidden box's button is drawn in the GUI
// pass, and the sample's scene has the interface root its toast needs, so the run logs no error.
TEST(UiDump, ADebugRunOfTheSampleShowsTheOverlaysButtonAndLogsNoError) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = RunCommand(
        std::string(KIV_BUILD_DIR) + "/app/kiv-client --frames 3 --ui-dump text --data " + dir.str() + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("GUI pass 3\n  Button \"Show Profiler\" [1180, 90, 100, 30]"), std::string::npos) << out;
    std::ifstream logFile(dir.str() + "/quillan.log", std::ios::binary);
    std::ostringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("KIV Start"), std::string::npos) << "the run's general log";
    EXPECT_EQ(log.str().find("[ERROR："), std::string::npos) << log.str();
}

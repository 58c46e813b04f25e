// kiv-client as a user runs it: the sample's camera pass printed by --render-log.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/RunCommand.h"
#include "support/TempDir.h"

namespace {

using kivtest::RunCommand;

std::string Client(const std::string& args, const kivtest::TempDir& dir, int& status) {
    return RunCommand(std::string(KIV_BUILD_DIR) + "/app/kiv-client " + args + " --data " + dir.str() + " 2>/dev/null", status);
}

TEST(RenderLog, KivClientPrintsTheSampleCameraPassOfTheLastFrame) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = Client("--frames 2 --render-log text", dir, status);
    ASSERT_EQ(status, 0) << out;
    // Log lines share standard output; the render log runs from its heading to the camera's end.
    std::vector<std::string> log;
    std::istringstream lines(out);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "render log of frame 2") in = true;
        if (in) log.push_back(line);
        if (in && line.rfind("camera-end", 0) == 0) break;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"render log of frame 2", "camera-begin Main Camera -> screen",
                                             "camera-end Main Camera"}))
        << out;
}

TEST(RenderLog, KivClientPrintsTheLogOfAGivenFrameAsJson) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = Client("--frames 3 --render-log json --render-log-at 1", dir, status);
    ASSERT_EQ(status, 0) << out;
    // The JSON document is printed indented: from its opening brace line to its closing one.
    const auto begin = out.find("{\n  \"dropped\"");
    ASSERT_NE(begin, std::string::npos) << out;
    const auto end = out.find("\n}\n", begin);
    ASSERT_NE(end, std::string::npos) << out;
    const auto doc = nlohmann::json::parse(out.substr(begin, end + 2 - begin), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << out;
    EXPECT_EQ(doc["frame"], 1);
    ASSERT_EQ(doc["entries"].size(), 2u) << doc.dump();
    EXPECT_EQ(doc["entries"][0], (nlohmann::json{{"kind", "camera-begin"}, {"camera", "Main Camera"}, {"destination", "screen"}}));
    EXPECT_EQ(doc["entries"][1]["kind"], "camera-end");
    // Printed once: only for the frame asked for.
    EXPECT_EQ(out.find("\"dropped\"", end), std::string::npos);
}

TEST(RenderLog, KivClientPrintsTheBloomPassesOfTheSampleCamera) {
    kivtest::TempDir dir;
    int status = -1;
    const std::string out = Client("--frames 6 --render-log text", dir, status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_NE(out.find("[bootstrap] bloom on, 2 blur iterations"), std::string::npos) << out;
    // The bootstrap script turned bloom on: the camera's image goes through every bloom pass on
    // half-size buffers and is blended into the screen last.
    std::vector<std::string> passes;
    std::istringstream lines(out);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "render log of frame 6") in = true;
        if (!in || line.rfind("blit ", 0) != 0) continue;
        const auto at = line.find(" material Kiv/Bloom pass ");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string pass = line.substr(at + 25, line.find(' ', at + 25) - at - 25);
        const std::string into = line.substr(line.find(" -> ") + 4, at - line.find(" -> ") - 4);
        passes.push_back(pass + (into == "screen" ? " screen" : into.substr(into.rfind(' '))));
    }
    EXPECT_EQ(passes, (std::vector<std::string>{"1 640x360", "2 640x360", "3 640x360", "4 640x360", "4 640x360",
                                                "4 640x360", "4 640x360", "5 screen"}))
        << out;
}

}  // namespace

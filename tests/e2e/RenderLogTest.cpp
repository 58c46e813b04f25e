// kiv-client as a user runs it: the sample's camera pass printed by --render-log.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A package of one scene: a water reflection camera (hidden and never saved) and the main camera
// see a tree pitched 30 degrees, which the reflection camera sees flipped; the scene also holds a
// cylinder generator with its template.
TEST(RenderLog, AWaterReflectionCameraDrawsTheTreeFlippedInAScenePackage) {
    kivtest::TempDir dir;
    const std::string package = dir.str() + "/package";
    std::filesystem::create_directories(package);
    std::ofstream(package + "/scenes.json") << R"JSON({ "scenes": [ { "name": "Lake", "objects": [
        { "name": "Main Camera", "tag": "MainCamera",
          "components": [ { "type": "Engine.Camera", "fields": { "depth": 0 } } ] },
        { "name": "WaterReflection",
          "components": [ { "type": "Engine.Camera", "fields": { "depth": -1, "hideFlags": 61 } } ] },
        { "name": "Tree", "localPosition": [0, 2, 0], "localEulerAngles": [30, 0, 0],
          "components": [ { "type": "Engine.MeshRenderer" }, { "type": "WaterReflectionAdjuster" } ],
          "children": [ { "name": "FlipPivot", "localPosition": [0, -2, 0] } ] },
        { "name": "Ring",
          "components": [ { "type": "Framework.SceneObjectGenerateor_ForArtist",
                            "fields": { "toCopy": { "path": "Stone" }, "side": 4, "clip": 2, "radius": 1, "height": 2 } } ],
          "children": [ { "name": "Stone" } ] } ] } ] })JSON";
    int status = -1;
    const std::string out = Client("--package " + package + " --frames 2 --render-log text", dir, status);
    ASSERT_EQ(status, 0) << out;
    // The last frame's log: each camera's draw line of the tree.
    const auto at = out.rfind("render log of frame 2");
    ASSERT_NE(at, std::string::npos) << out;
    std::string water, main;
    std::istringstream lines(out.substr(at));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("draw WaterReflection: Tree", 0) == 0) water = line;
        if (line.rfind("draw Main Camera: Tree", 0) == 0) main = line;
    }
    EXPECT_TRUE(water.ends_with("rotation (330, 0, 0)")) << out;
    EXPECT_EQ(main, "draw Main Camera: Tree at (0, 2, 0) rotation (30, 0, 0)") << out;
}

}  // namespace

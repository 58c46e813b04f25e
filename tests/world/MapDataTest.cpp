// Map files as hand-written bytes, and loads through the real resource registry: files in a
// temporary package folder read by the engine's web requests (bundle mode) or from the project
// folder (Direct mode), handlers written in script.
#include <gtest/gtest.h>

#include <set>

#include "WorldTestSupport.h"
#include "world/MapData.h"

namespace {

using Framework::MapData;
using worldtest::MapLoad;

std::set<std::pair<int, int>> CellsOf(const MapData& map, int lo, int hi) {
    std::set<std::pair<int, int>> out;
    for (int x = lo; x <= hi; ++x) {
        for (int y = lo; y <= hi; ++y) {
            if (map.IsWalkable(x, y)) out.insert({x, y});
        }
    }
    return out;
}

TEST(MapData, DecodeChecksTheWholeFileFirst) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        bool ok;
        int cells;  // walkable cells after the decode into a map holding (50,50)
    };
    auto shortFile = worldtest::MapFile(2, 3, {{1, 1}, {2, 2}});
    shortFile.resize(shortFile.size() - 1);
    const std::vector<Case> cases = {
        {"two cells", worldtest::MapFile(2, 3, {{1, 1}, {2, 2}}), true, 3},
        {"a cell listed twice counts once", worldtest::MapFile(2, 3, {{1, 1}, {1, 1}}), true, 2},
        {"count 0", worldtest::MapFile(2, 3, {}), true, 1},
        {"negative coordinates", worldtest::MapFile(2, 3, {{-5, -32768}}), true, 2},
        {"short by a byte", shortFile, false, 1},
        {"count larger than the cells", worldtest::MapFile(2, 3, {{1, 1}}, 2), false, 1},
        {"negative count", worldtest::MapFile(2, 3, {{1, 1}}, -1), false, 1},
        {"shorter than the header", {0, 0, 0}, false, 1},
    };
    for (const Case& c : cases) {
        MapData map;
        map.SetWalkable(50, 50);
        map.gridWidth = 9;
        if (c.ok) {
            EXPECT_NO_THROW(map.Decode(c.file)) << c.what;
            EXPECT_EQ(map.gridWidth, 2.0f) << c.what;
            EXPECT_EQ(map.gridHeight, 3.0f) << c.what;
        } else {
            EXPECT_THROW(map.Decode(c.file), Framework::ByteArrayError) << c.what;
            EXPECT_EQ(map.gridWidth, 9.0f) << c.what;  // nothing applied
        }
        EXPECT_EQ(map.CalcWalkableGridCount(), c.cells) << c.what;
        EXPECT_TRUE(map.IsWalkable(50, 50)) << c.what;
    }
}

TEST(MapData, EncodeRoundTripsAndLeavesOutWhatTheFileCannotHold) {
    restest::LogCapture log;
    MapData map;
    worldtest::Draw(map, {"..#", "#..", ".#."});
    map.gridWidth = 0.5f;
    map.gridHeight = 1.25f;
    const auto file = map.Encode();
    EXPECT_EQ(file.Length(), 12 + 4 * 6);
    // Columns then rows ascending.
    std::vector<std::uint8_t> bytes(file.Buff().begin(), file.Buff().begin() + file.Length());
    EXPECT_EQ(bytes, worldtest::MapFile(0.5f, 1.25f, {{0, 0}, {0, 2}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}));
    MapData copy;
    copy.Decode(bytes);
    copy.Decode(bytes);  // twice: the same set
    EXPECT_EQ(CellsOf(copy, -2, 4), CellsOf(map, -2, 4));
    EXPECT_EQ(copy.gridHeight, 1.25f);

    map.SetWalkable(40000, 1);
    map.SetWalkable(1, -40000);
    const auto cut = map.Encode();
    EXPECT_EQ(cut.Length(), 12 + 4 * 6);
    EXPECT_EQ(log.Errors("outside the file's 16-bit range"), 2);
    map.Clear();
    EXPECT_EQ(map.CalcWalkableGridCount(), 0);
    EXPECT_EQ(map.gridWidth, 0.0f);
}

TEST_F(MapLoad, HandlersRunOnceWithTheirTargets) {
    L->DoString(R"(
        calls = {}
        map = Framework.MapData.New()
        map:Load("maps/town.bytes", function(self, ok) calls[#calls + 1] = self.name .. "=" .. tostring(ok) end, {name = "first"})
    )");
    ASSERT_TRUE(FramesUntil("#calls == 1"));
    EXPECT_EQ(Eval("calls[1]"), "first=true");
    EXPECT_EQ(Eval("map:IsWalkable(1, 1)"), "false");
    EXPECT_EQ(Eval("map:IsWalkable(2, 1)"), "true");
    EXPECT_EQ(Eval("map.gridWidth .. 'x' .. map.gridHeight"), "2x4");

    // Already finished in the registry: the handler runs inside Load.
    L->DoString(R"(map:Load("maps/town.bytes", function(ok) calls[#calls + 1] = "again=" .. tostring(ok) end))");
    EXPECT_EQ(Eval("#calls"), "2");
    EXPECT_EQ(Eval("calls[2]"), "again=true");

    // Two loads in flight: the first completion calls the second handler; the other only decodes.
    restest::WriteBytes(dir / "package/Android/maps/a.bytes", worldtest::MapFile(1, 1, {{7, 7}}));
    restest::WriteBytes(dir / "package/Android/maps/b.bytes", worldtest::MapFile(1, 1, {{8, 8}}));
    L->DoString(R"(
        other = Framework.MapData.New()
        other:Load("maps/a.bytes", function(ok) calls[#calls + 1] = "a" end)
        other:Load("maps/b.bytes", function(ok) calls[#calls + 1] = "b=" .. tostring(ok) end)
    )");
    ASSERT_TRUE(FramesUntil("other:IsWalkable(7, 7) and other:IsWalkable(8, 8)"));
    Frames(5);
    EXPECT_EQ(Eval("#calls"), "3");
    EXPECT_EQ(Eval("calls[3]"), "b=true");
}

TEST_F(MapLoad, DamagedAndMissingFilesCallTheHandlerWithFalse) {
    L->DoString(R"(
        results = {}
        map = Framework.MapData.New()
        map:SetWalkable(5, 5)
        map:Load("maps/bad.bytes", function(ok) results[#results + 1] = tostring(ok) end)
        map:Load("maps/missing.bytes", function(ok) results[#results + 1] = "missing " .. tostring(ok) end)
    )");
    ASSERT_TRUE(FramesUntil("#results == 1"));
    Frames(5);
    // The second load replaced the handler; whichever completion came first called it with false.
    EXPECT_EQ(Eval("#results"), "1");
    EXPECT_NE(Eval("results[1]").find("false"), std::string::npos);
    EXPECT_EQ(Eval("map:IsWalkable(5, 5)"), "true");
    EXPECT_EQ(Eval("map.gridWidth"), "0");
    EXPECT_GE(log->Errors("is damaged"), 1);
    // A script's own Decode of a short file is a script error naming the failed read.
    EXPECT_NE(kivtest::ScriptError(*L, "map:Decode('\\0\\0\\0\\0\\0\\0\\0\\0\\1\\0\\0\\0')").find("ReadShort"), std::string::npos);
}

}  // namespace

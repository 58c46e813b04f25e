// Shared pieces of the world tests: maps drawn as text and map files as bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "bindings/BindingsTestSupport.h"
#include "resources/BundleWebLayer.h"
#include "resources/ResTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "world/MapData.h"

namespace worldtest {

// Rows top to bottom are y = 0, 1, …; columns are x. '#' is blocked, every other character
// walkable.
inline void Draw(Framework::MapData& map, const std::vector<std::string>& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] != '#') map.SetWalkable(static_cast<int>(x), static_cast<int>(y));
        }
    }
}

// A map data file: the two floats, a count (the number of cells unless given) and the cells.
inline std::vector<std::uint8_t> MapFile(float width, float height, const std::vector<std::pair<int, int>>& cells,
                                         std::optional<std::int32_t> count = std::nullopt) {
    std::vector<std::uint8_t> out;
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);  // the test machines are little-endian, as the file is
    };
    put(&width, 4);
    put(&height, 4);
    const std::int32_t n = count ? *count : static_cast<std::int32_t>(cells.size());
    put(&n, 4);
    for (const auto& [x, y] : cells) {
        const auto sx = static_cast<std::int16_t>(x);
        const auto sy = static_cast<std::int16_t>(y);
        put(&sx, 2);
        put(&sy, 2);
    }
    return out;
}

// The file of a drawn map.
inline std::vector<std::uint8_t> DrawnFile(const std::vector<std::string>& rows, float width = 1.0f, float height = 1.0f) {
    std::vector<std::pair<int, int>> cells;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] != '#') cells.emplace_back(static_cast<int>(x), static_cast<int>(y));
        }
    }
    return MapFile(width, height, cells);
}

// A bound script state over a fresh registry in bundle mode, with two map files in the package
// folder (maps/town.bytes and a damaged maps/bad.bytes).
class MapLoad : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        restest::WriteBytes(dir / "package/Android/maps/town.bytes", DrawnFile({"...", ".#."}, 2, 4));
        restest::WriteBytes(dir / "package/Android/maps/bad.bytes", {1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0});
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        ResourceTest::TearDown();
    }
    bool FramesUntil(const std::string& expr) {
        for (int i = 0; i < 2000; ++i) {
            Frame();
            if (Eval(expr) == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }

    std::unique_ptr<lunex::LuaState> L;
};

}  // namespace worldtest

// The walkable cells of one scene's grid, loaded from a map data file through the resource
// registry. A cell is walkable exactly when it is in the set; the grid has no bounds. The two
// floats travel with the file for the scripts; path finding does not read them.
//
// Map data file, little-endian and packed: float32 gridWidth, float32 gridHeight, int32 count n,
// then n pairs int16 x, int16 y (12 + 4n bytes). A cell listed twice counts once.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ByteArray.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"

namespace Framework {

class Resource;

// A walkable-cell map as the path finder reads it.
class IAStarMapData {
public:
    virtual ~IAStarMapData() = default;
    virtual bool IsWalkable(int gridX, int gridY) const = 0;
    virtual void SetWalkable(int gridX, int gridY) = 0;
};

class MapData : public engine::Typed, public IAStarMapData, public std::enable_shared_from_this<MapData> {
    KIV_TYPE(MapData, engine::Typed, "Framework.MapData")

    // Maps are shared: a load in flight holds only a weak link, so a map dropped before its
    // completion arrives is simply not filled.
    static std::shared_ptr<MapData> New() { return std::make_shared<MapData>(); }

    // Empties the cells and sets both floats to 0.
    void Clear();
    void SetWalkable(int gridX, int gridY) override;
    bool IsWalkable(int gridX, int gridY) const override;
    int CalcWalkableGridCount() const;

    // Asks the registry for `path` as raw bytes; when it is done the bytes are decoded into this
    // map, then handler(target, ok) — or handler(ok) without a target — runs once and both are
    // cleared. A second load before the first completes replaces the stored handler. The
    // completion runs inside this call when the registry already holds the finished file.
    void Load(const std::string& path, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);

    // Adds the cells of a map data file; the map is not cleared first. The whole file is checked
    // before anything changes: a short file raises the byte reader's read error, a negative count
    // a ByteArrayError of its own; either way the map stays as it was.
    void Decode(const std::vector<std::uint8_t>& bytes);
    // The map as a map data file, columns and rows ascending. A cell outside the 16-bit range of
    // the file cannot be written: it is left out with an error line, and the count says how many
    // cells were written.
    ByteArray Encode() const;

    float gridWidth = 0.0f;
    float gridHeight = 0.0f;

private:
    void OnLoaded(const std::shared_ptr<Resource>& res);

    std::unordered_map<int, std::unordered_set<int>> _mapDatas;
    lunex::LuaFunctionPtr _loadedHandler;
    lunex::LuaTablePtr _loadedHandlerTarget;
};

}  // namespace Framework

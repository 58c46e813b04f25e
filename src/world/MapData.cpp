/*
 * Keeps walkable cells as a hash map from x to the set of its y values, and converts them from and
 * to a packed binary form. Load asks the resource cache for the bytes, its completion reaches
 * OnLoaded, and that runs Decode and then tells the script handler how it went. Decode and Encode
 * share one layout, so a change to a field's order or width in one needs the same change in the
 * other.
 */
#include "world/MapData.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/CLogger.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"
#include "startup/LuaHandlerEntry.h"

namespace Framework {

void MapData::Clear() {
    _mapDatas.clear();
    gridWidth = 0.0f;
    gridHeight = 0.0f;
}

// Indexing creates the column on first use, and the set absorbs a repeated cell.
void MapData::SetWalkable(int gridX, int gridY) { _mapDatas[gridX].insert(gridY); }

bool MapData::IsWalkable(int gridX, int gridY) const {
    // Uses find because indexing would insert an empty column, which a const method cannot do.
    auto column = _mapDatas.find(gridX);
    return column != _mapDatas.end() && column->second.count(gridY) != 0;
}

int MapData::CalcWalkableGridCount() const {
    std::size_t count = 0;
    for (const auto& [x, rows] : _mapDatas) count += rows.size();
    // Capped at the largest int, so a huge sum cannot turn negative when narrowed.
    return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

void MapData::Load(const std::string& path, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    // Stored before the request, because the completion may run inside GetResource and takes the
    // handler from these members.
    _loadedHandler = std::move(handler);
    _loadedHandlerTarget = std::move(handlerTarget);
    // This link is empty unless a shared_ptr owns the map; the completion would then do nothing.
    std::weak_ptr<MapData> self = weak_from_this();
    ResourceCache::CompleteHandler done(this, [self](std::shared_ptr<Resource> res) {
        if (auto map = self.lock()) map->OnLoaded(res);
    });
    ResourceCache::Instance().GetResource(path, std::move(done), ResourceType::BYTES, false);
}

void MapData::OnLoaded(const std::shared_ptr<Resource>& res) {
    bool ok = res && res->IsSuccess();
    if (ok) {
        const std::vector<std::uint8_t>* bytes = res->GetBytes();
        try {
            // A result without a byte buffer is treated like an empty file.
            Decode(bytes ? *bytes : std::vector<std::uint8_t>{});
        } catch (const std::exception& e) {
            CLogger::LogError("MapData: the map file " + res->ResPath() + " is damaged: " + e.what());
            ok = false;
        }
    }
    // Taken out first: the handler may start the next load, which stores its own.
    lunex::LuaFunctionPtr handler = std::move(_loadedHandler);
    lunex::LuaTablePtr target = std::move(_loadedHandlerTarget);
    _loadedHandler = nullptr;
    _loadedHandlerTarget = nullptr;
    if (handler) LuaHandlerEntry(std::move(handler), std::move(target)).Call(lunex::Value(ok));
}

void MapData::Decode(const std::vector<std::uint8_t>& bytes) {
    ByteArray reader(bytes);
    const float width = reader.ReadFloat();
    const float height = reader.ReadFloat();
    const int count = reader.ReadInt();
    if (count < 0) throw ByteArrayError("map data: the cell count " + std::to_string(count) + " is negative");
    // Space is reserved only when the file can hold its count: 3 cells need 12 bytes after the
    // 12-byte header, so a 20-byte file, with 8 left, gets no reservation and a damaged count
    // cannot demand a huge allocation.
    std::vector<std::pair<int, int>> cells;
    // The reads below fail on a file shorter than its count says; nothing is applied before.
    if (static_cast<long long>(count) * 4 <= static_cast<long long>(bytes.size()) - 12) cells.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int x = reader.ReadShort();
        const int y = reader.ReadShort();
        cells.emplace_back(x, y);
    }
    // A second file replaces both floats but adds its cells to those already held.
    gridWidth = width;
    gridHeight = height;
    for (const auto& [x, y] : cells) SetWalkable(x, y);
}

ByteArray MapData::Encode() const {
    std::vector<int> columns;
    columns.reserve(_mapDatas.size());
    for (const auto& [x, rows] : _mapDatas) columns.push_back(x);
    // Hash order is unspecified; sorting gives equal maps equal bytes.
    std::sort(columns.begin(), columns.end());

    auto fits = [](int v) { return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max(); };
    std::vector<std::pair<int, int>> cells;
    for (int x : columns) {
        const auto& set = _mapDatas.at(x);
        std::vector<int> rows(set.begin(), set.end());
        std::sort(rows.begin(), rows.end());
        for (int y : rows) {
            if (fits(x) && fits(y)) {
                cells.emplace_back(x, y);
            } else {
                CLogger::LogError("MapData.Encode: cell (" + std::to_string(x) + "," + std::to_string(y) +
                                  ") lies outside the file's 16-bit range and is left out");
            }
        }
    }
    // Worked out in 64 bits and checked before narrowing: 3 cells give 12 + 4 * 3 = 24 bytes.
    const long long size = 12 + 4LL * static_cast<long long>(cells.size());
    if (size > std::numeric_limits<int>::max()) throw ByteArrayError("map data: too many cells to encode");
    ByteArray out(static_cast<int>(size));
    out.WriteFloat(gridWidth);
    out.WriteFloat(gridHeight);
    out.WriteInt(static_cast<std::int32_t>(cells.size()));
    for (const auto& [x, y] : cells) {
        out.WriteShort(static_cast<std::int16_t>(x));
        out.WriteShort(static_cast<std::int16_t>(y));
    }
    return out;
}

}  // namespace Framework

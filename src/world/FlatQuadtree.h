// A flat grid index of items by rectangle in the x-z plane: cells of _gridWidth × _gridHeight world
// units, used only inside a fixed cell range (both ends included). An item is listed in every cell
// its rectangle touches; a query collects the items of the cells a rectangle touches, the centre
// cell first, each item once. The result list is one list, reused (and overwritten) by every
// query. Items must be hashable (pointers, shared pointers, numbers). Main thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <unordered_set>
#include <vector>

namespace Framework {

template <class T>
class FlatQuadtree {
public:
    FlatQuadtree() = default;
    FlatQuadtree(int minGridX, int minGridZ, int maxGridX, int maxGridZ)
        : _maxGridX(maxGridX), _maxGridZ(maxGridZ), _minGridX(minGridX), _minGridZ(minGridZ) {}

    // The cell of a point: the floor of each coordinate over the cell size. Coordinates beyond the
    // integers (or not numbers) land on the integer range's edge, outside any usable cell range.
    void PosToGrid(float px, float pz, int& gridX, int& gridZ) const {
        gridX = Floor(px / static_cast<float>(_gridWidth));
        gridZ = Floor(pz / static_cast<float>(_gridHeight));
    }

    // Lists the item in every cell of the rectangle; the same item registered twice is listed
    // twice.
    void Register(float minX, float minZ, float maxX, float maxZ, const T& data) {
        Cells(minX, minZ, maxX, maxZ);
        for (int x = _tempMinGridX; x <= _tempMaxGridX; ++x) {
            auto& column = _allData[x];
            for (int z = _tempMinGridZ; z <= _tempMaxGridZ; ++z) column[z].push_back(data);
        }
    }

    const std::vector<T>& Query(float minX, float minZ, float maxX, float maxZ) {
        _queryResultList.clear();
        Cells(minX, minZ, maxX, maxZ);
        if (_tempMinGridX <= _tempMaxGridX && _tempMinGridZ <= _tempMaxGridZ) {
            // Integer division truncates toward zero: cells -3..0 have their centre at -1.
            const int cx = static_cast<int>((static_cast<std::int64_t>(_tempMinGridX) + _tempMaxGridX) / 2);
            const int cz = static_cast<int>((static_cast<std::int64_t>(_tempMinGridZ) + _tempMaxGridZ) / 2);
            Collect(cx, cz);
            for (int x = _tempMinGridX; x <= _tempMaxGridX; ++x) {
                for (int z = _tempMinGridZ; z <= _tempMaxGridZ; ++z) {
                    if (x != cx || z != cz) Collect(x, z);
                }
            }
        }
        _tempDataFlagSet.clear();
        return _queryResultList;
    }

    const std::vector<T>& GetQueryResult() const { return _queryResultList; }
    bool HasData() const { return !_allData.empty(); }
    void Clear() {
        _allData.clear();
        _queryResultList.clear();
    }

private:
    static int Floor(float v) {
        const float f = std::floor(v);
        if (!(f >= static_cast<float>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
        if (f >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        return static_cast<int>(f);
    }

    // Converts and clamps a rectangle into the scratch cell bounds.
    void Cells(float minX, float minZ, float maxX, float maxZ) {
        PosToGrid(minX, minZ, _tempMinGridX, _tempMinGridZ);
        PosToGrid(maxX, maxZ, _tempMaxGridX, _tempMaxGridZ);
        if (_tempMinGridX < _minGridX) _tempMinGridX = _minGridX;
        if (_tempMinGridZ < _minGridZ) _tempMinGridZ = _minGridZ;
        if (_tempMaxGridX > _maxGridX) _tempMaxGridX = _maxGridX;
        if (_tempMaxGridZ > _maxGridZ) _tempMaxGridZ = _maxGridZ;
    }

    void Collect(int x, int z) {
        const auto column = _allData.find(x);
        if (column == _allData.end()) return;
        const auto cell = column->second.find(z);
        if (cell == column->second.end()) return;
        for (const T& item : cell->second) {
            if (_tempDataFlagSet.insert(item).second) _queryResultList.push_back(item);
        }
    }

    int _maxGridX = 30;
    int _maxGridZ = 30;
    int _minGridX = -30;
    int _minGridZ = -30;
    int _gridWidth = 5;
    int _gridHeight = 5;
    std::map<int, std::map<int, std::vector<T>>> _allData;
    std::vector<T> _queryResultList;
    std::unordered_set<T> _tempDataFlagSet;
    int _tempMinGridX = 0;
    int _tempMinGridZ = 0;
    int _tempMaxGridX = 0;
    int _tempMaxGridZ = 0;
};

}  // namespace Framework

/*
 * Exposes the path result, the path point and the finder to scripts. The small functions in the
 * unnamed namespace take the object as their first argument and forward to its methods, and each
 * Register opens a class, adds its members and closes it again. To get a path, a script creates a
 * finder, gives it a map, calls Find with a result it created itself, and reads the points from
 * that result.
 */
#include "world/AStarPathFinderWrap.h"

#include <memory>
#include <string>
#include <vector>

#include "lunex/Wrap.h"
#include "world/AStarPathFinder.h"

namespace {

using Framework::AStarPathFinder;
using Framework::AStarPathPoint;
using Framework::AStarPathResult;
using Offsets = lunex::ArrayPtr<int>;

std::shared_ptr<AStarPathResult> NewResult() { return AStarPathResult::New(); }
// Passes on the pointer to the result's own list, not a copy of the points.
lunex::ArrayPtr<Framework::AStarPathPointPtr> GetPoints(AStarPathResult& self) { return self.GetPoints(); }
Framework::AStarPathPointPtr GetPathPoint(AStarPathResult& self, int index) { return self.GetPathPoint(index); }
void Add(AStarPathResult& self, Framework::AStarPathPointPtr point) { self.Add(std::move(point)); }
int Length(AStarPathResult& self) { return self.Length(); }
std::string ResultText(AStarPathResult& self) { return self.ToString(); }

std::shared_ptr<AStarPathPoint> NewPoint() { return AStarPathPoint::New(); }
// The point's own text holds just the coordinates, so the type name goes in front to tell it apart
// in script output.
std::string PointText(AStarPathPoint& self) { return self.GetType().FullName() + self.ToString(); }

std::shared_ptr<AStarPathFinder> NewFinder() { return AStarPathFinder::New(); }
// Scripts hand over a concrete MapData; the finder itself accepts any IAStarMapData.
void SetMapData(AStarPathFinder& self, std::shared_ptr<Framework::MapData> map) { self.SetMapData(std::move(map)); }
bool Find(AStarPathFinder& self, int startX, int startY, int endX, int endY, AStarPathResult& result, int targetRange) {
    return self.Find(startX, startY, endX, endY, result, targetRange);
}
Offsets Dx(AStarPathFinder& self) { return self.dx(); }
Offsets Dy(AStarPathFinder& self) { return self.dy(); }
// Goes through the finder's check, so a null list or one with fewer than eight entries throws
// std::invalid_argument and the old offsets stay.
void SetDx(AStarPathFinder& self, Offsets values) { self.SetDx(std::move(values)); }
void SetDy(AStarPathFinder& self, Offsets values) { self.SetDy(std::move(values)); }
std::string FinderText(AStarPathFinder& self) { return self.ToString(); }

}  // namespace

void Framework_AStarPathResultWrap::Register(lunex::LuaState& L) {
    using T = AStarPathResult;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewResult>);
    L.AddFunction("Reverse", lunex::Fn<&T::Reverse>);
    L.AddFunction("GetPathPoint", lunex::Fn<&GetPathPoint>);
    L.AddFunction("GetPoints", lunex::Fn<&GetPoints>);
    L.AddFunction("Add", lunex::Fn<&Add>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("__tostring", lunex::Fn<&ResultText>);
    // No setter, so scripts can only read the length, which is taken from the list at each call.
    L.AddVariable("Length", lunex::Getter<&Length>, nullptr);
    L.CloseClass();
}

void Framework_AStarPathPointWrap::Register(lunex::LuaState& L) {
    using T = AStarPathPoint;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewPoint>);
    L.AddFunction("Reset", lunex::Fn<&T::Reset>);
    L.AddFunction("__tostring", lunex::Fn<&PointText>);
    L.AddVariable("gridX", lunex::Getter<&T::gridX>, lunex::Setter<&T::gridX>);
    L.AddVariable("gridY", lunex::Getter<&T::gridY>, lunex::Setter<&T::gridY>);
    L.CloseClass();
}

// Find is the one search call registered; the steps it runs, such as RealFind and OptimizePath,
// stay on the C++ side.
void Framework_AStarPathFinderWrap::Register(lunex::LuaState& L) {
    using T = AStarPathFinder;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewFinder>);
    L.AddFunction("SetMapData", lunex::Fn<&SetMapData>);
    L.AddFunction("Find", lunex::Fn<&Find>);
    L.AddFunction("__tostring", lunex::Fn<&FinderText>);
    L.AddVariable("dx", lunex::Getter<&Dx>, lunex::Setter<&SetDx>);
    L.AddVariable("dy", lunex::Getter<&Dy>, lunex::Setter<&SetDy>);
    L.CloseClass();
}

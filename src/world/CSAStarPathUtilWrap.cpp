/*
 * Registers the path bridge with scripts and adapts a script callback to the type StartPath
 * expects. The static functions are bound directly, apart from StartPath, which goes through the
 * adapter.
 */
#include "world/CSAStarPathUtilWrap.h"

#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "world/CSAStarPathUtil.h"

namespace {

using Kiv::CSAStarPathUtil;
using PointsAction = Delegates::System_Action_Engine_Vector3s;

// A script function arrives as the typed callback; nil starts a path nobody waits for.
void StartPath(engine::Vector3 start, engine::Vector3 end, PointsAction callback) {
    CSAStarPathUtil::PathCallback done;
    // Without a callback, done stays empty, which OnPathComplete tests for. A lambda around an
    // empty callback would pass that test and be called.
    if (callback) done = [callback = std::move(callback)](const lunex::ArrayPtr<engine::Vector3>& points) { callback(points); };
    CSAStarPathUtil::StartPath(start, end, std::move(done));
}

}  // namespace

void Kiv_CSAStarPathUtilWrap::Register(lunex::LuaState& L) {
    using T = CSAStarPathUtil;
    L.OpenClass(T::StaticType());
    L.AddFunction("Scan", lunex::Fn<&T::Scan>);
    L.AddFunction("UpdateGraphs", lunex::Fn<&T::UpdateGraphs>);
    L.AddFunction("SetGridGraphSize", lunex::Fn<&T::SetGridGraphSize>);
    L.AddFunction("StartPath", lunex::Fn<&StartPath>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

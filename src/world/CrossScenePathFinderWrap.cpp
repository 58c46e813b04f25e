/*
 * Binds the route finder and its result list to Lua through thin free functions and member
 * pointers. A script creates both objects, adds connections to the finder and hands the result to
 * Find, which appends to it, so a result used again needs Clear first.
 */
#include "world/CrossScenePathFinderWrap.h"

#include <memory>
#include <string>

#include "lunex/Wrap.h"
#include "world/CrossScenePathFinder.h"

namespace {

using Framework::CrossScenePathFinder;
using Framework::CrossScenePathResult;

std::shared_ptr<CrossScenePathResult> NewResult() { return CrossScenePathResult::New(); }
lunex::ArrayPtr<int> GetTeleports(CrossScenePathResult& self) { return self.GetTeleports(); }
// The index is passed on as it comes, so scripts count from 0 here, not from Lua's usual 1.
int GetTeleport(CrossScenePathResult& self, int index) { return self.GetTeleport(index); }
int Length(CrossScenePathResult& self) { return self.Length(); }
std::string ResultText(CrossScenePathResult& self) { return self.ToString(); }

std::shared_ptr<CrossScenePathFinder> NewFinder() { return CrossScenePathFinder::New(); }
// The returned flag is what tells an empty route (source equals destination, true) from no route
// (false).
bool Find(CrossScenePathFinder& self, int srcId, int destId, CrossScenePathResult& result) {
    return self.Find(srcId, destId, result);
}
std::string FinderText(CrossScenePathFinder& self) { return self.ToString(); }

}  // namespace

void Framework_CrossScenePathResultWrap::Register(lunex::LuaState& L) {
    using T = CrossScenePathResult;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewResult>);
    L.AddFunction("GetTeleports", lunex::Fn<&GetTeleports>);
    L.AddFunction("GetTeleport", lunex::Fn<&GetTeleport>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("__tostring", lunex::Fn<&ResultText>);
    // Read like a field, but counted from the list at each access.
    L.AddVariable("Length", lunex::Getter<&Length>, nullptr);
    L.CloseClass();
}

void Framework_CrossScenePathFinderWrap::Register(lunex::LuaState& L) {
    using T = CrossScenePathFinder;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&NewFinder>);
    L.AddFunction("SetConnection", lunex::Fn<&T::SetConnection>);
    L.AddFunction("Find", lunex::Fn<&Find>);
    L.AddFunction("__tostring", lunex::Fn<&FinderText>);
    L.CloseClass();
}

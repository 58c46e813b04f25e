/*
 * Exposes the navigation mesh queries of CSNavMeshUtil to Lua. Thin adapters reshape the calls for
 * the binding layer: returned corners become a shared array, and reference parameters become Out
 * slots. Register then publishes the adapters under their script names.
 */
#include "world/CSNavMeshUtilWrap.h"

#include <memory>
#include <vector>

#include "lunex/Wrap.h"
#include "world/CSNavMeshUtil.h"

namespace {

using engine::Vector3;

// An invalid path still yields an array object, just an empty one, so scripts test its length.
lunex::ArrayPtr<Vector3> GetAIPath(Vector3 start, Vector3 end) {
    return std::make_shared<std::vector<Vector3>>(CSNavMeshUtil::GetAIPath(start, end));
}
// The out values come back after the flag; their slots are placeholders.
bool SamplePosition(Vector3 start, float distance, int areaMask, lunex::Out<Vector3> result) {
    return CSNavMeshUtil::SamplePosition(start, distance, areaMask, result.Get());
}
bool SampleY4(float x, float z, float distance, lunex::Out<float> y) { return CSNavMeshUtil::SampleY(x, z, distance, y.Get()); }
bool SampleY5(float x, float z, float distance, int areaMask, lunex::Out<float> y) {
    return CSNavMeshUtil::SampleY(x, z, distance, areaMask, y.Get());
}

}  // namespace

void CSNavMeshUtilWrap::Register(lunex::LuaState& L) {
    using T = CSNavMeshUtil;
    L.OpenClass(T::StaticType());
    L.AddFunction("GetAIPath", lunex::Fn<&GetAIPath>);
    L.AddFunction("SamplePosition", lunex::Fn<&SamplePosition>);
    // Both forms share one script name and differ by the areaMask argument before the out slot.
    L.AddFunction("SampleY", lunex::Overloads<T, "SampleY", &SampleY4, &SampleY5>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

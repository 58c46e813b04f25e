/*
 * Exposes the navigation mesh, its path object and the path status enum to scripts. The free
 * functions adapt engine calls to signatures that the lunex templates can bind: a shared pointer
 * for a path, Out parameters for extra results, and functions in place of static values. Each
 * Register opens one table, fills it and closes it. A script makes a path with New, passes it to
 * CalculatePath and then reads corners and status from that same object.
 */
#include "bindings/EngineAIWrap.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "lunex/Wrap.h"

namespace {

using engine::NavMesh;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;
using PathPtr = std::shared_ptr<NavMeshPath>;

bool CalculatePath(Vector3 source, Vector3 target, int areaMask, const PathPtr& path) {
    // The path is dereferenced in the call below, so nil has to become an exception before that.
    if (!path) throw std::invalid_argument("Engine.AI.NavMesh.CalculatePath: the path is nil");
    return NavMesh::CalculatePath(source, target, areaMask, *path);
}
// Scripts get (found, nearest point, distance); without a hit the point is the source.
bool SamplePosition(Vector3 source, float maxDistance, int areaMask, lunex::Out<Vector3> position,
                    lunex::Out<float> distance) {
    engine::NavMeshHit hit;
    const bool found = NavMesh::SamplePosition(source, hit, maxDistance, areaMask);
    position = found ? hit.position : source;
    // Set on a miss too, where it carries whatever the query left in hit.
    distance = hit.distance;
    return found;
}
int AllAreas() { return NavMesh::AllAreas; }
int TriangleCount() { return NavMesh::triangleCount(); }

PathPtr NewPath() { return NavMeshPath::New(); }
// Builds a new array on each read, so a script that changes the array does not change the path,
// and a loop should read corners once and keep the result.
lunex::ArrayPtr<Vector3> Corners(NavMeshPath& self) { return std::make_shared<std::vector<Vector3>>(self.corners()); }
NavMeshPathStatus Status(NavMeshPath& self) { return self.status(); }

}  // namespace

void Engine_AI_NavMeshWrap::Register(lunex::LuaState& L) {
    L.OpenClass(NavMesh::StaticType());
    L.AddFunction("CalculatePath", lunex::Fn<&CalculatePath>);
    L.AddFunction("SamplePosition", lunex::Fn<&SamplePosition>);
    L.AddFunction("Load", lunex::Fn<&NavMesh::Load>);
    L.AddFunction("Clear", lunex::Fn<&NavMesh::Clear>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("AllAreas", lunex::Getter<&AllAreas>, nullptr);
    L.AddVariable("triangleCount", lunex::Getter<&TriangleCount>, nullptr);
    L.CloseClass();
}

void Engine_AI_NavMeshPathWrap::Register(lunex::LuaState& L) {
    L.OpenClass(NavMeshPath::StaticType());
    L.AddFunction("New", lunex::Fn<&NewPath>);
    L.AddFunction("ClearCorners", lunex::Fn<&NavMeshPath::ClearCorners>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("corners", lunex::Getter<&Corners>, nullptr);
    L.AddVariable("status", lunex::Getter<&Status>, nullptr);
    L.CloseClass();
}

void Engine_AI_NavMeshPathStatusWrap::Register(lunex::LuaState& L) {
    using E = NavMeshPathStatus;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("PathComplete", lunex::EnumValue<E::PathComplete>, nullptr);
    L.AddVariable("PathPartial", lunex::EnumValue<E::PathPartial>, nullptr);
    L.AddVariable("PathInvalid", lunex::EnumValue<E::PathInvalid>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

/*
 * Wraps navigation mesh queries for paths, nearby positions and ground height, turning each
 * failure into a plain default value.
 */
#include "world/CSNavMeshUtil.h"

#include "engine/NavMesh.h"

std::vector<engine::Vector3> CSNavMeshUtil::GetAIPath(engine::Vector3 start, engine::Vector3 end) {
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath(start, end, engine::NavMesh::AllAreas, path);
    // An invalid path reports no corners of its own; a partial one keeps the corners it has.
    if (path.status() == engine::NavMeshPathStatus::PathInvalid) return {};
    return path.corners();
}

bool CSNavMeshUtil::SamplePosition(engine::Vector3 start, float distance, int areaMask, engine::Vector3& result) {
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(start, hit, distance, areaMask)) {
        // A miss returns false and hands back the start, so result is set either way.
        result = hit.position;
        return true;
    }
    result = start;
    return false;
}

bool CSNavMeshUtil::SampleY(float x, float z, float distance, float& y) {
    return SampleY(x, z, distance, engine::NavMesh::AllAreas, y);
}

bool CSNavMeshUtil::SampleY(float x, float z, float distance, int areaMask, float& y) {
    engine::NavMeshHit hit;
    // The probe sits at height 0, so distance has to reach the mesh from there.
    if (engine::NavMesh::SamplePosition({x, 0, z}, hit, distance, areaMask)) {
        y = hit.position.y;
        return true;
    }
    // A real height can also be 0; only the return value tells the two apart.
    y = 0;
    return false;
}

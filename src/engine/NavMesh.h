// The navigation mesh: walkable triangles, each with an area id (0..31), that agents move over.
// The headless engine has no baker: the mesh is loaded from a JSON description or built from
// triangles by code. Triangles that share an edge (both end points within 1e-4) are neighbours.
//
// Paths run from triangle to triangle (an A* search over the triangles' centres) and are then
// pulled tight through the shared edges, so the corners are the start, the mesh vertices where
// the walk turns and the end. A start farther than kEndpointReach from every allowed triangle
// gives an invalid path; an end that cannot be reached (another island, off the mesh) gives a
// partial path to the reachable point nearest to it. Main thread only.
//
// Description: {"vertices": [[x, y, z], ...], "triangles": [[i, j, k] or [i, j, k, area], ...]}.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// What SamplePosition found. Without a hit: hit false, position zero, distance infinite.
struct NavMeshHit {
    Vector3 position{};
    float distance = 0;
    int mask = 0;  // the area bit of the triangle found
    bool hit = false;
};

class NavMeshPath : public Typed {
    KIV_TYPE(NavMeshPath, Typed, "Engine.AI.NavMeshPath")

    static std::shared_ptr<NavMeshPath> New() { return std::make_shared<NavMeshPath>(); }

    NavMeshPathStatus status() const { return status_; }
    const std::vector<Vector3>& corners() const { return corners_; }
    void ClearCorners() {
        corners_.clear();
        status_ = NavMeshPathStatus::PathInvalid;
    }

private:
    friend class NavMesh;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;
};

class NavMesh : public Typed {
    KIV_TYPE(NavMesh, Typed, "Engine.AI.NavMesh")

    static constexpr int AllAreas = -1;
    // How far a path's start may lie from the mesh.
    static constexpr float kEndpointReach = 1.0f;

    // Adds one triangle; an area outside 0..31 throws std::invalid_argument.
    static void AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area = 0);
    static void Clear();
    static int triangleCount();

    // Replaces the mesh with a description. A malformed one logs an error naming what is wrong,
    // leaves the mesh empty and returns false.
    static bool Load(std::string_view json);
    static bool LoadFromFile(const std::string& path);

    // Fills `path`. True for a complete or partial path, false (no corners) for an invalid one.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
    // The point of an allowed triangle nearest to `sourcePosition`, if one lies within
    // `maxDistance`.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
};

}  // namespace engine

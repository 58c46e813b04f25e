// Static bridge from scripts to the engine's navigation mesh: corner paths, nearest points and
// ground heights. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"

class CSNavMeshUtil : public engine::Typed {
    KIV_TYPE(CSNavMeshUtil, engine::Typed, "CSNavMeshUtil")

    // The corners of the path over all areas, start first. An invalid path (a start off the mesh)
    // gives no corners; a partial one (an end that cannot be reached) its corners up to the
    // reachable point nearest to the end.
    static std::vector<engine::Vector3> GetAIPath(engine::Vector3 start, engine::Vector3 end);
    // Whether a mesh point of the given areas lies within `distance` of `start`; `result` is that
    // point, or `start` itself when there is none.
    static bool SamplePosition(engine::Vector3 start, float distance, int areaMask, engine::Vector3& result);
    // Samples at (x, 0, z) within `distance` (all areas unless a mask is given); `y` is the found
    // point's height, or 0.
    static bool SampleY(float x, float z, float distance, float& y);
    static bool SampleY(float x, float z, float distance, int areaMask, float& y);
};

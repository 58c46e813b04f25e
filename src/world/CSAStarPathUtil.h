// Static bridge from scripts to the grid path-finding package's active manager: scans, graph
// updates, grid sizes and point-to-point paths whose points come back to a script callback.
//
// Every call needs an active manager; without one it logs an error and does nothing. A finished
// path calls its callback once with the path's points and is forgotten; a failed path calls
// nothing, is forgotten too and logs a warning with the package's reason. Either way the path goes
// back to the package's pool, and a remembered debug-draw component draws the successful ones.
// Main thread only; the callback map has no lock.
#pragma once

#include <functional>
#include <string>

#include "engine/Bounds.h"
#include "engine/Math.h"
#include "engine/Type.h"
#include "lunex/Stack.h"

namespace mw::pathgrid {
class Path;
class PathDebugDraw;
}  // namespace mw::pathgrid

namespace Kiv {

class CSAStarPathUtil : public engine::Typed {
    KIV_TYPE(CSAStarPathUtil, engine::Typed, "Kiv.CSAStarPathUtil")

    using PathCallback = std::function<void(const lunex::ArrayPtr<engine::Vector3>&)>;

    // Rescans every graph; an error is logged as "A* scan error\n" and its text. Then, while none
    // is remembered, remembers the manager object's debug-draw component (which may be absent).
    static void Scan();
    static void UpdateGraphs(engine::Bounds bounds);
    // Graph ids count from 1; only an existing grid graph changes (node size 1).
    static void SetGridGraphSize(int graphId, int width, int depth);
    static void StartPath(engine::Vector3 start, engine::Vector3 end, PathCallback callback);

    // Paths started and not finished yet.
    static int pendingCount();
    static mw::pathgrid::PathDebugDraw* drawPath();
    static void ResetForTesting();

private:
    static void OnPathComplete(mw::pathgrid::Path& path);
};

}  // namespace Kiv

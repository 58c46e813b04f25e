/*
 * Registers the path manager and the debug component with the engine by type.
 */
#include "middleware/pathgrid/PathGridTypes.h"

#include "middleware/pathgrid/PathGrid.h"

namespace mw::pathgrid {

void RegisterPathGridTypes() {
    engine::RegisterType<PathFinder>();
    engine::RegisterType<PathDebugDraw>();
}

}  // namespace mw::pathgrid

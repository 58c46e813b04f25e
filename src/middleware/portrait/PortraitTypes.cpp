/*
 * Registers TargetPoint, the portrait type that declares itself, with the engine.
 */
#include "middleware/portrait/PortraitTypes.h"

#include "middleware/portrait/Portrait.h"

namespace mw::portrait {

void RegisterPortraitTypes() { engine::RegisterType<TargetPoint>(); }

}  // namespace mw::portrait

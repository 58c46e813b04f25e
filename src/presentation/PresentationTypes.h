// Registers the presentation types with the engine's type registry (scenes and prefabs build
// them by name).
#pragma once

namespace Kiv {

void RegisterPresentationTypes();

}  // namespace Kiv

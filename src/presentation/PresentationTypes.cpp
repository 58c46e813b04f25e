#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/LayraCharacterComponent.h"

namespace Kiv {

void RegisterPresentationTypes() { engine::RegisterType<LayraCharacterComponent>(); }

}  // namespace Kiv

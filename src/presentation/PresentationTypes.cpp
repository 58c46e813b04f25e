#include "presentation/PresentationTypes.h"

#include "presentation/Bloom.h"

namespace Kiv {

void RegisterPresentationTypes() { engine::RegisterType<Bloom>(); }

}  // namespace Kiv

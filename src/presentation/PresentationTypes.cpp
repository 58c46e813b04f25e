#include "presentation/PresentationTypes.h"

#include "presentation/PhotoBase.h"
#include "presentation/PhotoProducer.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"

namespace Framework {

void RegisterPresentationTypes() {
    engine::RegisterType<PhotoBase>();
    engine::RegisterType<PhotoProducer>();
    engine::RegisterType<PhotoProducerCache>();
    engine::RegisterType<Kiv::SkeltaActionEventHandler>();
    engine::RegisterType<Kiv::SkeltaOverrideRenderer>();
}

}  // namespace Framework

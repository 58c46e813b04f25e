#include "presentation/PresentationTypes.h"

#include "presentation/PhotoBase.h"
#include "presentation/PhotoProducer.h"

namespace Framework {

void RegisterPresentationTypes() {
    engine::RegisterType<PhotoBase>();
    engine::RegisterType<PhotoProducer>();
    engine::RegisterType<PhotoProducerCache>();
}

}  // namespace Framework

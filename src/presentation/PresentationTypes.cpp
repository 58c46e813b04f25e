#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/Bloom.h"
#include "presentation/BlurEffect.h"
#include "presentation/BlurEffectRawImage.h"
#include "presentation/LayraCharacterComponent.h"
#include "presentation/PhotoBase.h"
#include "presentation/PhotoProducer.h"
#include "presentation/PostEffectComponent.h"
#include "presentation/RenderQueueAutoSort.h"
#include "presentation/SceneTools.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"

namespace Kiv {

void RegisterPresentationTypes() {
    engine::RegisterType<LayraCharacterComponent>();
    engine::RegisterType<Bloom>();
    engine::RegisterType<BlurEffect>();
    engine::RegisterType<BlurEffectRawImage>();
    engine::RegisterType<Framework::RenderQueueModifier_ForArtist>();
    engine::RegisterType<RenderQueueAutoSort>();
    engine::RegisterType<PostEffectComponent>();
    engine::RegisterType<Framework::PhotoBase>();
    engine::RegisterType<Framework::PhotoProducer>();
    engine::RegisterType<Framework::PhotoProducerCache>();
    engine::RegisterType<SkeltaActionEventHandler>();
    engine::RegisterType<SkeltaOverrideRenderer>();
    engine::RegisterType<Framework::SkinnedMeshCombiner>();
    engine::RegisterType<WaterReflectionAdjuster>();
    engine::RegisterType<Distort_BG_CameraRT_ForArtist>();
    engine::RegisterType<Framework::FogSetter>();
    engine::RegisterType<Framework::SceneObjectGenerateor_ForArtist>();
    engine::RegisterType<Framework::LightTool_ForArtist>();
}

}  // namespace Kiv

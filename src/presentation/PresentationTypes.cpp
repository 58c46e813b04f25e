#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/AnimationEventListener.h"
#include "presentation/AnimationLifetime.h"
#include "presentation/Bloom.h"
#include "presentation/BlurEffect.h"
#include "presentation/BlurEffectRawImage.h"
#include "presentation/EffectHelpers.h"
#include "presentation/LayraCharacterComponent.h"
#include "presentation/PostEffectComponent.h"
#include "presentation/RenderQueueAutoSort.h"
#include "presentation/SceneTools.h"

namespace Kiv {

void RegisterPresentationTypes() {
    engine::RegisterType<LayraCharacterComponent>();
    engine::RegisterType<Bloom>();
    engine::RegisterType<BlurEffect>();
    engine::RegisterType<BlurEffectRawImage>();
    engine::RegisterType<Framework::RenderQueueModifier_ForArtist>();
    engine::RegisterType<RenderQueueAutoSort>();
    engine::RegisterType<PostEffectComponent>();
    engine::RegisterType<Framework::SkinnedMeshCombiner>();
    engine::RegisterType<WaterReflectionAdjuster>();
    engine::RegisterType<Distort_BG_CameraRT_ForArtist>();
    engine::RegisterType<Framework::FogSetter>();
    engine::RegisterType<Framework::SceneObjectGenerateor_ForArtist>();
    engine::RegisterType<Framework::LightTool_ForArtist>();
    engine::RegisterType<Framework::AnimationEventListener>();
    engine::RegisterType<Framework::AnimationEventListenerIncludingChildren>();
    engine::RegisterType<Framework::AnimationRandomDelay_ForArtist>();
    engine::RegisterType<EnableRestartAnimation_ForArtist>();
    engine::RegisterType<Framework::AutoDestroyDuration>();
    engine::RegisterType<EffectPlayer>();
    engine::RegisterType<EffectAccelerator>();
    engine::RegisterType<EffectMirror>();
    engine::RegisterType<EffectParentNode>();
}

}  // namespace Kiv

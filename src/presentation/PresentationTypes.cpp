/*
 * Registers the subsystem's component classes with the engine, one template call per class.
 * RegisterType is instantiated on the class itself, so the header that declares it has to be
 * included above. The list is kept by hand: a class that declares itself with KIV_TYPE but has no
 * line here is not registered by this function.
 */
#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/AnimationEventListener.h"
#include "presentation/AnimationLifetime.h"
#include "presentation/Bloom.h"
#include "presentation/BlurEffect.h"
#include "presentation/BlurEffectRawImage.h"
#include "presentation/EffectHelpers.h"
#include "presentation/FlipbookAnimators.h"
#include "presentation/LayraCharacterComponent.h"
#include "presentation/MaterialAnimators.h"
#include "presentation/PhotoBase.h"
#include "presentation/PhotoProducer.h"
#include "presentation/PostEffectComponent.h"
#include "presentation/RenderQueueAutoSort.h"
#include "presentation/SceneTools.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"
#include "presentation/TransformAnimators.h"

namespace Kiv {

// Some classes live in Framework and others in the global namespace, and the name in KIV_TYPE
// follows that: the modifier is "Framework.RenderQueueModifier_ForArtist", while the sorter is
// plain "RenderQueueAutoSort". Moving a class between namespaces therefore touches its line here
// as well as its declaration.
void RegisterPresentationTypes() {
    engine::RegisterType<LayraCharacterComponent>();
    engine::RegisterType<Bloom>();
    engine::RegisterType<BlurEffect>();
    engine::RegisterType<BlurEffectRawImage>();
    // This class and RenderQueueAutoSort below work as a pair: the sorter searches its tree for
    // components of this type.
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
    engine::RegisterType<Framework::FrameAnimator_ForArtist>();
    // The Ex and New variants in this list are separate global classes, so the line for the
    // similarly named Framework class does not cover them.
    engine::RegisterType<FrameAnimatorEx_ForArtist>();
    engine::RegisterType<Framework::ScrollMaterialUV_ForArtist>();
    engine::RegisterType<ScrollMaterialUV_ForArtist_New>();
    engine::RegisterType<Framework::ShiftMaterialColor_ForArtist>();
    engine::RegisterType<Framework::RotateThis_ForArtist>();
    engine::RegisterType<RotateThisEx_ForArtist>();
    engine::RegisterType<Framework::MoveThis_ForArtist>();
    engine::RegisterType<Framework::VibrateThis_ForArtist>();
    engine::RegisterType<Framework::VibrateInWorld_ForArtist>();
    engine::RegisterType<Framework::SceneFloatRotate_ForArtist>();
    engine::RegisterType<Framework::FixedWorldRotation_ForArtist>();
    engine::RegisterType<Framework::LookAtCamera_ForArtist>();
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

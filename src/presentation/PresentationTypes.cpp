#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/FlipbookAnimators.h"
#include "presentation/MaterialAnimators.h"
#include "presentation/TransformAnimators.h"

namespace Kiv {

void RegisterPresentationTypes() {
    engine::RegisterType<Framework::FrameAnimator_ForArtist>();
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
}

}  // namespace Kiv

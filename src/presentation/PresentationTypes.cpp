#include "presentation/PresentationTypes.h"

#include "engine/Type.h"
#include "presentation/SceneTools.h"

namespace Kiv {

void RegisterPresentationTypes() {
    engine::RegisterType<Framework::SkinnedMeshCombiner>();
    engine::RegisterType<WaterReflectionAdjuster>();
    engine::RegisterType<Distort_BG_CameraRT_ForArtist>();
    engine::RegisterType<Framework::FogSetter>();
    engine::RegisterType<Framework::SceneObjectGenerateor_ForArtist>();
    engine::RegisterType<Framework::LightTool_ForArtist>();
}

}  // namespace Kiv

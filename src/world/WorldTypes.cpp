#include "world/WorldTypes.h"

#include "world/AStarPathFinder.h"
#include "world/CameraFollow.h"
#include "world/CameraShake.h"
#include "world/CrossScenePathFinder.h"
#include "world/CurveSurface.h"
#include "world/MapData.h"

namespace Framework {

void RegisterWorldTypes() {
    engine::RegisterType<MapData>();
    engine::RegisterType<CameraShake>();
    engine::RegisterType<CameraFollowArg>();
    engine::RegisterType<CameraFollowBase>();
    engine::RegisterType<CameraMmoFollow>();
    engine::RegisterType<CameraCurveFollow>();
    engine::RegisterType<CameraMmoFollowForEditor>();
    engine::RegisterType<CameraCurveFollowForEditor>();
    engine::RegisterType<::CurveSurface>();
    engine::RegisterType<::AutoOnCurveGround>();
    engine::RegisterType<::SkyRotation>();
    engine::RegisterType<::KeepRotationWithFocus>();
    engine::RegisterType<::LookAtCameraForFocus>();
    engine::RegisterType<CrossScenePathResult>();
    engine::RegisterType<CrossScenePathFinder>();
    engine::RegisterType<AStarPathPoint>();
    engine::RegisterType<AStarPathResult>();
    engine::RegisterType<AStarPathFinder>();
}

}  // namespace Framework

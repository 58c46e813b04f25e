/*
 * Registers the listed world types with the engine, one call for each. The list is kept by hand: a
 * new type needs its header included above and its own line in the function.
 */
#include "world/WorldTypes.h"

#include "world/AStarPathFinder.h"
#include "world/CameraFollow.h"
#include "world/CSAStarPathUtil.h"
#include "world/CSNavMeshUtil.h"
#include "world/CameraShake.h"
#include "world/CrossScenePathFinder.h"
#include "world/CurveSurface.h"
#include "world/LateUpdateComp.h"
#include "world/MapData.h"
#include "world/MouseOrbit_ForEditor.h"
#include "world/SceneRecords.h"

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
    // The leading :: starts the lookup at global scope, so a type of the same name inside
    // Framework would not be picked by mistake.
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
    // The components are listed but not the records they hold: PointModel and FightPointModel have
    // no KIV_TYPE declaration and are created directly by their owners.
    engine::RegisterType<::PointInfo>();
    engine::RegisterType<::FightPointInfo>();
    engine::RegisterType<::TriggerInfo>();
    engine::RegisterType<TriggerParam>();
    engine::RegisterType<::BoundsInspector>();
    engine::RegisterType<::CSNavMeshUtil>();
    engine::RegisterType<Kiv::CSAStarPathUtil>();
    engine::RegisterType<::LateUpdateComp>();
    engine::RegisterType<MouseOrbit_ForEditor>();
}

}  // namespace Framework

/*
 * Registers the skeletal types by name with the engine, the clip data and playback types first,
 * then the three components; SkeletonRenderer comes ahead of SkeletonAnimation, which derives from
 * it.
 */
#include "middleware/skeletal/SkeletalTypes.h"

#include "middleware/skeletal/AnimationState.h"
#include "middleware/skeletal/SkeletonComponents.h"

namespace mw::skeletal {

void RegisterSkeletalTypes() {
    engine::RegisterType<EventData>();
    engine::RegisterType<Event>();
    engine::RegisterType<Animation>();
    engine::RegisterType<SkeletonData>();
    engine::RegisterType<TrackEntry>();
    engine::RegisterType<AnimationState>();
    engine::RegisterType<SkeletonRenderer>();
    engine::RegisterType<SkeletonAnimation>();
    engine::RegisterType<SkeletonGraphic>();
}

}  // namespace mw::skeletal

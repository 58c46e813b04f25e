// Script wrappers of the skeletal-animation stand-in: in module Skelta the skeleton data, clips,
// keyed events, track entries and the animation state (whose Start, Complete and Event
// notifications scripts change with `+` and `-`); in module Skelta.Runtime the scene renderer
// and animation components and the user-interface one.
#pragma once

#include "lunex/LuaState.h"

struct Skelta_EventDataWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_EventWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_AnimationWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_SkeletonDataWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_TrackEntryWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_AnimationStateWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_Runtime_SkeletonRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_Runtime_SkeletonAnimationWrap {
    static void Register(lunex::LuaState& L);
};
struct Skelta_Runtime_SkeletonGraphicWrap {
    static void Register(lunex::LuaState& L);
};

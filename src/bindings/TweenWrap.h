// Script wrappers of the tweening stand-in: in module Tweening the classes Tween and Sequence, the
// enumeration Ease and the class Tweens (its static functions and the default ease); in module
// Tweening.Core the class Tweener (value tweens). Script functions arrive as the catalogue's
// tweening delegate types (TweenCallback, Getter_float, Setter_float).
#pragma once

#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "middleware/tween/Ease.h"

LUNEX_ENUM(mw::tween::Ease, "Tweening.Ease");

struct Tweening_TweenWrap {
    static void Register(lunex::LuaState& L);
};
struct Tweening_SequenceWrap {
    static void Register(lunex::LuaState& L);
};
struct Tweening_EaseWrap {
    static void Register(lunex::LuaState& L);
};
struct Tweening_TweensWrap {
    static void Register(lunex::LuaState& L);
};
struct Tweening_Core_TweenerWrap {
    static void Register(lunex::LuaState& L);
};

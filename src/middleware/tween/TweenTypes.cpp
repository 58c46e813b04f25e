/*
 * Passes the four tweening types to the engine's type registry in a single call to
 * RegisterTweenTypes.
 */
#include "middleware/tween/TweenTypes.h"

#include "middleware/tween/Tween.h"
#include "middleware/tween/Tweens.h"

namespace mw::tween {

void RegisterTweenTypes() {
    engine::RegisterType<Tween>();
    engine::RegisterType<Tweener>();
    engine::RegisterType<Sequence>();
    engine::RegisterType<Tweens>();
}

}  // namespace mw::tween

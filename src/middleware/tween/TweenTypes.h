// Every type of the tweening stand-in that declares itself, registered by name in one go.
#pragma once

namespace mw::tween {

void RegisterTweenTypes();

}  // namespace mw::tween

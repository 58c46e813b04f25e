// The raycaster of 3D objects for the event system. The headless engine has no physics, so there
// is nothing for it to hit: it exists so that code which asks for one can be told there is none.
#pragma once

#include "engine/Component.h"

namespace engine {

class PhysicsRaycaster : public Component {
    KIV_TYPE(PhysicsRaycaster, Component, "Engine.EventSystems.PhysicsRaycaster")
};

}  // namespace engine

// Adding a manager to the start object at most once.
#pragma once

#include "engine/SceneObject.h"

namespace Kiv {

// The object's component of type T, added when it has none.
template <class T>
T* AddComponentOnce(engine::SceneObject& go) {
    if (T* existing = go.GetComponent<T>()) return existing;
    return go.AddComponent<T>();
}

}  // namespace Kiv

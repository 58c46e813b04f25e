// The components of one type on an object and its descendants, in hierarchy order (the object
// first, then each child's subtree in child order), as handles. Main thread only.
#pragma once

#include <vector>

#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace Kiv {

// With includeInactive false, a child that is not active by itself leaves its subtree out.
template <class T>
void CollectInTree(engine::Transform& t, bool includeInactive, std::vector<engine::Ref<T>>& out) {
    for (T* c : t.sceneObject().template GetComponents<T>()) out.emplace_back(c);
    for (int i = 0; i < t.childCount(); ++i) {
        engine::Transform* child = t.GetChild(i);
        if (includeInactive || child->sceneObject().activeSelf()) CollectInTree(*child, includeInactive, out);
    }
}

}  // namespace Kiv

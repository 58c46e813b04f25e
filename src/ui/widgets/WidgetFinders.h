// The Get and GetFrom of the widget components: the object's component, added when missing, and
// the same on the descendant at a "/"-separated offspring path; null for a missing or destroyed
// object and for a path that leads nowhere.
#pragma once

#include <optional>
#include <string>

#include "core/SceneNodeUtil.h"
#include "engine/SceneObject.h"

namespace Framework::widgets {

template <class T>
T* GetOrAdd(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<T>(go);
}

template <class T>
T* GetOrAddUnder(engine::SceneObject* container, const std::optional<std::string>& path) {
    if (container == nullptr || container->IsDestroyed()) return nullptr;
    return GetOrAdd<T>(SceneNodeUtil::FindOffspring(container, path));
}

}  // namespace Framework::widgets

// Static helpers over the scene graph: find, add, re-parent, reset, clear and destroy scene
// objects and their components, and set a layer or a tag on a whole sub-tree. Main thread only.
//
// FindChild, FindOffspring and the component finds built on them never raise: a failure is logged
// through CLogger and gives null. AddComponentOnce, Destroy and SetLayerRecursively accept a null
// object and do nothing; the other operations raise lunex::NullReferenceError for one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/Type.h"

namespace Framework {

class SceneNodeUtil : public engine::Typed {
    KIV_TYPE(SceneNodeUtil, engine::Typed, "Framework.SceneNodeUtil")

    // go's first component of the type (or of a type derived from it), else a new one; null for
    // a null go.
    static engine::Component* AddComponentOnce(engine::SceneObject* go, const engine::TypeInfo& type);
    template <class T>
    static T* AddComponentOnce(engine::SceneObject* go) {
        if (go == nullptr) return nullptr;
        if (T* found = go->GetComponent<T>()) return found;
        return go->AddComponent<T>();
    }
    // Destroys go's first component of type T at the end of the frame.
    template <class T>
    static void RemoveComponent(engine::SceneObject* go) {
        if (go == nullptr) return;
        if (T* found = go->GetComponent<T>()) engine::Object::Destroy(found);
    }

    // The first direct child of root named exactly `name`, in sibling order.
    static engine::SceneObject* FindChild(engine::SceneObject* root, const std::optional<std::string>& name);
    // The descendant at the '/'-separated path under root (a plain name looks at direct children).
    static engine::SceneObject* FindOffspring(engine::SceneObject* root, const std::optional<std::string>& name);
    template <class T>
    static T* FindChildComponent(engine::SceneObject* root, const std::optional<std::string>& name) {
        engine::SceneObject* child = FindChild(root, name);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
    static engine::Component* FindOffspringComponent(engine::SceneObject* root, const engine::TypeInfo& type,
                                                     const std::optional<std::string>& name);
    template <class T>
    static T* FindOffspringComponent(engine::SceneObject* root, const std::optional<std::string>& name) {
        engine::SceneObject* found = FindOffspring(root, name);
        return found != nullptr ? found->GetComponent<T>() : nullptr;
    }

    // Re-parents child under parent keeping its local values (not its world placement) and
    // renames it when childName is given; returns child.
    static engine::SceneObject* AddChildToParent(engine::SceneObject* parent, engine::SceneObject* child,
                                                 const std::optional<std::string>& childName = std::nullopt);
    // A new empty object attached with AddChildToParent.
    static engine::SceneObject* AddNewChildToParent(engine::SceneObject* parent,
                                                    const std::optional<std::string>& childName = std::nullopt);
    // Local position 0, identity rotation, scale 1.
    static void Reset(engine::SceneObject* go);
    // Destroys every child (user-interface children are deactivated first) and detaches them at
    // once, so go reports no children before the end of the frame.
    static void ClearChildren(engine::SceneObject* go);
    // The engine's deferred destroy; a user-interface element is first detached from its parent
    // and deactivated. Null does nothing.
    static void Destroy(engine::Object* obj);
    // Root first, then each descendant depth first in sibling order. A null root does nothing.
    static void SetLayerRecursively(engine::SceneObject* root, int layer);
    static void SetTagRecursively(engine::SceneObject* root, const std::string& tag);
    // root's direct children in sibling order.
    static std::vector<engine::SceneObject*> GetChildren(engine::SceneObject* root);
    // Kills, through the tweening library, every tween of go's transform (its target or its id);
    // with complete, each first jumps to its end state.
    static void ClearAllTween(engine::SceneObject* go, bool complete = false);
};

}  // namespace Framework

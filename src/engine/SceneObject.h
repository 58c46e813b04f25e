// Scene objects: named nodes of the scene graph, each with a Transform and a list of components.
// The engine owns them (create with SceneObject::Create, destroy with Object::Destroy); everyone
// else keeps them by engine::Ref. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace engine {

class Transform;

class SceneObject : public Object {
    KIV_TYPE(SceneObject, Object, "Engine.SceneObject")

    static constexpr const char* kDefaultName = "New Scene Object";
    static constexpr const char* kUntagged = "Untagged";

    // A new active object with a plain Transform at the root of the active scene (a scene named
    // "Untitled" is created when none is loaded).
    static SceneObject* Create(std::string name = kDefaultName);

    ~SceneObject() override;

    Transform& transform() const { return *transform_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivating disables (OnDisable) the components of the object and its newly inactive
    // descendants and stops their routines; activating wakes and enables them.
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Scene scene() const { return Scene(sceneHandle_); }

    // Components in order; the Transform is always the first.
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* GetComponentAtIndex(int index) const;

    // First component of the type or of a type derived from it; null when there is none.
    template <class T>
    T* GetComponent() const;
    Component* GetComponent(const TypeInfo& type) const;
    // By full name ("Framework.SocketMgr") or, when unambiguous, simple name; null when the name
    // names no known type.
    Component* GetComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    std::vector<Component*> GetComponents(const TypeInfo& type) const;

    // Adds a new component and, on an active object, wakes and enables it at once. A type derived
    // from Transform replaces the object's transform (keeping its place and local values).
    // AddComponent(TypeInfo) creates the component through the type registry; it logs an error and
    // returns null when the type is no component or cannot be created, and so does adding a second
    // plain Transform.
    template <class T>
    T* AddComponent();
    Component* AddComponent(const TypeInfo& type);
    Component* AddComponent(std::string_view typeName);

    // Calls the handler registered for `method` on every component of the object that has one, in
    // component order. Returns false, logging an error, when none did (also when the object is
    // inactive).
    bool SendMessage(std::string_view method, const std::string& arg = {});

    // The first active object with the name among the loaded scenes (scene order, then depth
    // first). A name with '/' is a path from a root object ("Canvas/Panel/Button").
    static SceneObject* Find(std::string_view nameOrPath);
    // The first active object with the tag, in the same order.
    static SceneObject* FindWithTag(std::string_view tag);
    // Every active object with the tag, in the same order.
    static std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);

    // Marks the root object (or the root object of the component) to survive scene loads by
    // moving it to the survivors' scene "DontDestroyOnLoad". A non-root object gets a warning.
    static void DontDestroyOnLoad(Object* object);

    // Whether Object::Destroy was called and the end of the frame has not come yet.
    bool isDestroyPending() const { return destroyPending_; }

protected:
    void DestroyRequested(bool immediate) override;

private:
    friend class Component;
    friend class Transform;
    friend class detail::World;

    explicit SceneObject(std::string name);  // through Create only
    Component* Attach(std::unique_ptr<Component> component);
    // The first active object of the loaded scenes (scene order, then depth first) that passes.
    template <class Test>
    static SceneObject* FindFirst(const Test& test);

    Transform* transform_ = nullptr;  // components_[0]
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool wakeQueued_ = false;
    bool dying_ = false;  // its destruction has begun
    int layer_ = 0;
    std::string tag_ = kUntagged;
    int sceneHandle_ = 0;
    int worldIndex_ = -1;
};

// While an ActivationBatch lives, components added to active objects (and objects activated) are
// not woken; when the outermost batch ends, every such object is woken in the order it joined,
// each component's Awake followed by its OnEnable. Scene and prefab builders use it so that fields
// are set before Awake and every component exists before the first one wakes.
class ActivationBatch {
public:
    ActivationBatch();
    ~ActivationBatch();
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;
};

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->GetType().IsA(T::StaticType())) return static_cast<T*>(c.get());
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->GetType().IsA(T::StaticType())) out.push_back(static_cast<T*>(c.get()));
    }
    return out;
}

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    return static_cast<T*>(Attach(std::make_unique<T>()));
}

template <class T>
T* Component::GetComponent() const {
    return sceneObject().template GetComponent<T>();
}

template <class T>
T* Component::AddComponent() {
    return sceneObject().template AddComponent<T>();
}

}  // namespace engine

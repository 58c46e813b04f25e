// Engine objects and the weak handle everyone outside the engine holds them by.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/Type.h"

namespace engine {

class Object;

// How the engine treats an object beyond its life: flags, combined by bits. The headless engine
// has no editor hierarchy and saves no scenes, so the hiding and saving flags are only kept for
// code that asks; an asset with DontUnloadUnusedAsset survives AssetStore::DestroyUnused.
enum class HideFlags : int {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
constexpr bool HasHideFlag(HideFlags flags, HideFlags flag) {
    return (static_cast<int>(flags) & static_cast<int>(flag)) == static_cast<int>(flag);
}

namespace detail {
// Shared between an object and every handle to it; cleared when the object is destroyed, so a
// handle reads as destroyed instead of dangling.
struct Anchor {
    Object* object = nullptr;
};
}  // namespace detail

// Raised when code dereferences a handle whose object is gone (misuse of the engine).
class DestroyedObjectError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Base of every engine object: scene objects, components and assets. Objects are owned by the
// engine (scenes own their objects, objects own their components, asset stores own assets).
class Object : public Typed {
    KIV_TYPE(Object, Typed, "Engine.Object")

    Object();
    explicit Object(std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    HideFlags hideFlags() const { return hideFlags_; }
    void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

    // True once the object is destroyed; every handle to it then reads as none.
    bool IsDestroyed() const { return anchor_->object == nullptr; }

    const std::shared_ptr<detail::Anchor>& Anchor() const { return anchor_; }

    // Destroys the object. Scene objects and components go at the end of the current frame (their
    // OnDisable and OnDestroy run then, and handles read as destroyed from there on); other objects
    // (assets) go at once. A null or already destroyed object is ignored.
    static void Destroy(Object* object);
    // Destroys the object at once, scene objects and components included.
    static void DestroyImmediate(Object* object);

    // A copy of the original (Instantiate.cpp). A scene object is copied with its whole sub-tree,
    // each component with its fields (a component type that cannot be copied is skipped with an
    // error line naming it), named after the original with "(Clone)" appended, under `parent`
    // keeping the original's local values, or at the root of the active scene at the original's
    // world placement; every copied component then wakes as a new one would. A component gives
    // the copy of its object's tree and returns the matching component; a prefab builds its
    // tree; a material gives a new material with the same properties. Null, with an error line,
    // for a null or destroyed original and for any other kind of object.
    static Object* Instantiate(const Object* original, class Transform* parent = nullptr);

protected:
    // Called by the owner when the object is torn down; handles read as destroyed from here on.
    void MarkDestroyed() { anchor_->object = nullptr; }

    // What destroying means for this kind of object. The default marks it destroyed and leaves
    // freeing it to its owner; scene objects and components override it.
    virtual void DestroyRequested(bool immediate);

private:
    int instanceId_;
    std::string name_;
    HideFlags hideFlags_ = HideFlags::None;
    std::shared_ptr<detail::Anchor> anchor_;
};

// Weak handle to an engine object. Tests false once the object is destroyed; two handles compare
// equal when they name the same live object, and a destroyed object compares equal to none.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr && !object->IsDestroyed()) {
            anchor_ = object->Anchor();
            ptr_ = object;
        }
    }
    Ref(T& object) : Ref(&object) {}

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The object, or null when it is gone.
    T* Get() const { return anchor_ && anchor_->object != nullptr ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }

    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    // Dynamic conversion; none when the object is not a U (or is gone).
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    void Reset() {
        anchor_.reset();
        ptr_ = nullptr;
    }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    T& Checked() const {
        T* p = Get();
        if (p == nullptr) throw DestroyedObjectError("the object has been destroyed or was never set");
        return *p;
    }

    std::shared_ptr<detail::Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace engine

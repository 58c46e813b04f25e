// The three single-instance bases. Each is a template over the derived type T and keeps its state
// per T, so every manager has its own instance, flag and lock.
//   Framework::Singleton<T>            a plain object created on first use, from any thread;
//   Framework::SingletonScenelet<T>    a component someone else adds; the first one that wakes is
//                                      the instance and survives scene loads, a second is an error;
//   SingletonSpawningScenelet<T>       a component that creates its own scene object on first
//                                      use, and is not created again once the application quits.
// A derived class that overrides Awake or OnDestroy calls the base's first.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace Framework {

namespace detail {
// "Framework_SocketMgr" for Framework::SocketMgr: the C++ name with "::" as "_", the form in
// which script-visible closed bases are named.
std::string ClosedBaseArgumentName(const std::type_info& type);

template <class T>
const std::string& ClosedBaseName(const char* genericName) {
    static const std::string name = std::string(genericName) + "_" + ClosedBaseArgumentName(typeid(T));
    return name;
}
}  // namespace detail

template <class T>
class Singleton : public engine::Typed {
public:
    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info(detail::ClosedBaseName<T>("Singleton"), &engine::Typed::StaticType(), nullptr);
        return info;
    }
    const engine::TypeInfo& GetType() const override { return StaticType(); }

    // The single T, created with its parameterless constructor on first use. If the constructor
    // throws, nothing is kept and the next call tries again.
    static T& Instance() {
        if (T* p = instance_.load(std::memory_order_acquire)) return *p;
        std::lock_guard lock(lock_);
        T* p = instance_.load(std::memory_order_relaxed);
        if (p == nullptr) {
            owner_ = std::make_unique<T>();
            p = owner_.get();
            instance_.store(p, std::memory_order_release);
        }
        return *p;
    }
    // True once Instance created it; never creates.
    static bool Exists() { return instance_.load(std::memory_order_acquire) != nullptr; }

protected:
    Singleton() = default;

private:
    static inline std::mutex lock_;
    static inline std::unique_ptr<T> owner_;
    static inline std::atomic<T*> instance_{nullptr};
};

template <class T>
class SingletonScenelet : public engine::Component {
public:
    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info(detail::ClosedBaseName<T>("SingletonScenelet"),
                                           &engine::Component::StaticType(), nullptr);
        return info;
    }
    const engine::TypeInfo& GetType() const override { return StaticType(); }

    // The registered component; null before the first one woke and after it was destroyed.
    static T* Instance() { return uniqueInstance_.Get(); }
    static bool Exists() { return exists_ && uniqueInstance_.IsAlive(); }

    void Awake() override {
        if (!uniqueInstance_) {
            T* self = dynamic_cast<T*>(this);
            if (self == nullptr) throw std::logic_error("SingletonScenelet: the component is not of its singleton type");
            uniqueInstance_ = engine::Ref<T>(self);
            exists_ = true;
            engine::SceneObject::DontDestroyOnLoad(&sceneObject());
        } else if (uniqueInstance_.Get() != this) {
            throw std::logic_error("Cannot have two instances of a SingletonScenelet : " + T::StaticType().FullName() + ".");
        }
    }

    void OnDestroy() override {
        if (uniqueInstance_.Get() == this) {
            exists_ = false;
            uniqueInstance_.Reset();
        }
    }

protected:
    SingletonScenelet() = default;

private:
    static inline engine::Ref<T> uniqueInstance_;
    static inline bool exists_ = false;
};

}  // namespace Framework

template <class T>
class SingletonSpawningScenelet : public engine::Component {
public:
    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info(Framework::detail::ClosedBaseName<T>("SingletonSpawningScenelet"),
                                           &engine::Component::StaticType(), nullptr);
        return info;
    }
    const engine::TypeInfo& GetType() const override { return StaticType(); }

    // The registered component, spawned on a new scene object "Singleton <full name of T>" when
    // there is none; null once the application is quitting and at edit time. Main thread only,
    // unless the instance already exists.
    static T* Instance() {
        if (Exists()) return uniqueInstance_.Get();
        if (applicationQuitting_) return nullptr;
        if (!engine::Application::isPlaying()) return nullptr;
        engine::SceneObject* object = engine::SceneObject::Create("Singleton " + T::StaticType().FullName());
        object->AddComponent<T>();
        uniqueInstance_ = engine::Ref<T>(object->GetComponent<T>());
        exists_ = static_cast<bool>(uniqueInstance_);
        return uniqueInstance_.Get();
    }
    static bool Exists() { return exists_ && uniqueInstance_.IsAlive(); }

    void Awake() override {
        if (!uniqueInstance_) {
            T* self = dynamic_cast<T*>(this);
            if (self == nullptr) throw std::logic_error("SingletonSpawningScenelet: the component is not of its singleton type");
            uniqueInstance_ = engine::Ref<T>(self);
        } else {
            throw std::logic_error("Cannot have two instance of a Scenelet Singleton : " + T::StaticType().FullName() + ".");
        }
        engine::SceneObject::DontDestroyOnLoad(&sceneObject());
        exists_ = true;
    }

    void OnApplicationQuit() override { applicationQuitting_ = true; }

    void OnDestroy() override {
        if (uniqueInstance_.Get() == this) {
            exists_ = false;
            uniqueInstance_.Reset();
        }
    }

    // Tests only: forget the quit notice so a later test can spawn again.
    static void ResetQuittingForTesting() { applicationQuitting_ = false; }

protected:
    SingletonSpawningScenelet() = default;

private:
    static inline bool applicationQuitting_ = false;
    static inline engine::Ref<T> uniqueInstance_;
    static inline bool exists_ = false;
};

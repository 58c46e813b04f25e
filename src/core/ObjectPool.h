// Per-type object pools. There is one pool per type for the whole program: the free objects and
// the capacity belong to the type, so every user of a type shares its pooled objects and the last
// capacity set for it applies to all of them. A pool owns its free objects; GetObject hands one
// out with its ownership and DisposeObject takes it back. Main thread only (the single instance
// itself is created thread-safely).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Callback.h"
#include "core/Singleton.h"

namespace Framework {

// An object that pools return to its freshly created state when it is given back.
class IPoolableObject {
public:
    virtual ~IPoolableObject() = default;
    virtual void Reset() = 0;
};

namespace detail {

// The free objects of one pool type: oldest first.
template <class T>
struct PoolStorage {
    std::deque<std::unique_ptr<T>> objects;
    int capacity = 30;

    template <class... A>
    std::unique_ptr<T> Take(A&&... args) {
        if (!objects.empty()) {
            std::unique_ptr<T> obj = std::move(objects.front());
            objects.pop_front();
            return obj;
        }
        return std::make_unique<T>(std::forward<A>(args)...);
    }

    // True when `obj` is already pooled: somebody kept a second owner of an object given back
    // before. The pool's own entry stays the owner; the caller's copy is let go without being
    // deleted, so the object is neither handed out twice nor freed twice.
    void RefuseSecondGiveBack([[maybe_unused]] std::unique_ptr<T>& obj, [[maybe_unused]] const char* pool) {
#ifndef NDEBUG
        for (const auto& pooled : objects) {
            if (pooled.get() == obj.get()) {
                (void)obj.release();
                throw std::logic_error(std::string(pool) + "<" + ArgTypeName<T>() +
                                       ">::DisposeObject: the object was already given back");
            }
        }
#endif
    }

    void Keep(std::unique_ptr<T> obj) {
        if (static_cast<int>(objects.size()) < capacity) objects.push_back(std::move(obj));
        // otherwise `obj` is released here
    }
};

}  // namespace detail

template <class T>
class ObjectPool : public Singleton<ObjectPool<T>> {
public:
    // The oldest pooled object (the arguments are then ignored), or a new T made from them.
    template <class... A>
    std::unique_ptr<T> GetObject(A&&... args) {
        return Storage().Take(std::forward<A>(args)...);
    }

    // Resets the object (when it is an IPoolableObject) and keeps it while fewer than the
    // capacity are pooled; otherwise it is released. Null is ignored. In debug builds an object
    // that is already pooled is refused with std::logic_error.
    void DisposeObject(std::unique_ptr<T> obj) {
        if (!obj) return;
        auto& storage = Storage();
        storage.RefuseSecondGiveBack(obj, "ObjectPool");
        if constexpr (std::is_base_of_v<IPoolableObject, T>) {
            obj->Reset();
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (auto* poolable = dynamic_cast<IPoolableObject*>(obj.get())) poolable->Reset();
        }
        storage.Keep(std::move(obj));
    }

    // Objects already pooled beyond a smaller capacity stay.
    void SetCapacity(int capacity) { Storage().capacity = capacity; }
    int GetObjectCount() const { return static_cast<int>(Storage().objects.size()); }
    void ClearObjects() { Storage().objects.clear(); }

private:
    static detail::PoolStorage<T>& Storage() {
        static detail::PoolStorage<T> storage;
        return storage;
    }
};

// As ObjectPool, with a reset action of the caller's in place of IPoolableObject::Reset.
template <class T>
class ObjectPoolEx : public Singleton<ObjectPoolEx<T>> {
public:
    template <class... A>
    std::unique_ptr<T> GetObject(A&&... args) {
        return Storage().Take(std::forward<A>(args)...);
    }

    // Calls the reset action (when set) and keeps the object while fewer than the capacity are
    // pooled. Null is ignored; in debug builds an object already pooled is refused.
    void DisposeObject(std::unique_ptr<T> obj) {
        if (!obj) return;
        auto& storage = Storage();
        storage.RefuseSecondGiveBack(obj, "ObjectPoolEx");
        if (onReset_) onReset_(*obj);
        storage.Keep(std::move(obj));
    }

    void SetResetAction(std::function<void(T&)> onReset) { onReset_ = std::move(onReset); }
    void SetCapacity(int capacity) { Storage().capacity = capacity; }
    int GetObjectCount() const { return static_cast<int>(Storage().objects.size()); }
    void ClearObjects() { Storage().objects.clear(); }

private:
    static detail::PoolStorage<T>& Storage() {
        static detail::PoolStorage<T> storage;
        return storage;
    }

    std::function<void(T&)> onReset_;
};

// Reusable lists of E, emptied when they come back.
template <class E>
class ListPool : public Singleton<ListPool<E>> {
public:
    using List = std::vector<E>;

    ListPool() : listPool_(ObjectPoolEx<List>::Instance()) {
        listPool_.SetResetAction([](List& list) { list.clear(); });
    }

    // A pooled list or a new one; empty either way.
    std::unique_ptr<List> Get() { return listPool_.GetObject(); }
    void Dispose(std::unique_ptr<List> list) { listPool_.DisposeObject(std::move(list)); }

private:
    ObjectPoolEx<List>& listPool_;
};

}  // namespace Framework

// Shared pieces of the components that forward a control's events to a script function: finding
// the adapter next to its control, attaching a forwarder only once, and calling the script
// function with its table first when one is bound. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/SceneNodeUtil.h"
#include "engine/SceneObject.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework::adapter {

// The object's adapter A (added when missing), but only where a control C sits; null otherwise,
// and nothing is added then.
template <class A, class C>
A* Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed() || go->GetComponent<C>() == nullptr) return nullptr;
    return SceneNodeUtil::AddComponentOnce<A>(go);
}

// A::Get on the descendant at the '/'-separated path; null when the path leads nowhere.
template <class A>
A* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    engine::SceneObject* found = SceneNodeUtil::FindOffspring(root, path);
    return found != nullptr ? A::Get(found) : nullptr;
}

// Attaches `fn` as a run-time listener of `event` unless the listener behind `id` is still
// attached there, so repeated adds never stack up forwarders (one event, one script call).
template <class E, class F>
void AttachOnce(E& event, int& id, F fn) {
    if (id != 0 && event.HasListener(id)) return;
    id = event.AddListener(std::move(fn));
}

// Calls fn, when bound, with the table first when bound, then args. A script error propagates
// (the control event that delivered it logs it and goes on).
template <class... A>
void Call(const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table, const A&... args) {
    if (!trigger::IsBound(fn)) return;
    if (trigger::IsBound(table)) {
        fn->Invoke<void>(table, args...);
    } else {
        fn->Invoke<void>(args...);
    }
}

// The control cached in `ref`, looked up on the owner's object while the cache is empty.
template <class C, class Owner>
C* Cached(const Owner& owner, engine::Ref<C>& ref) {
    if (!ref) ref = engine::Ref<C>(owner.template GetComponent<C>());
    return ref.Get();
}

// One control event forwarded to one script function: the function and its table, and the id of
// the forwarder attached to the event.
struct ScriptSlot {
    lunex::LuaFunctionPtr fn;
    lunex::LuaTablePtr table;
    int forwarder = 0;

    bool bound() const { return trigger::IsBound(fn); }
    // Calls the function (copies held: it may replace or remove itself while it runs).
    template <class... A>
    void Call(const A&... args) const {
        const auto f = fn;
        const auto t = table;
        adapter::Call(f, t, args...);
    }

    // Stores the function and table and, unless it is still attached, attaches to `event` (none:
    // nothing is attached) a forwarder that, while the owner lives, runs
    // forward(owner, slot, event arguments...). The slot is reached through the owner, since a
    // forwarder outlives a destroyed adapter.
    template <class Owner, class E, class Forward>
    void Add(Owner& owner, ScriptSlot Owner::*self, E* event, lunex::LuaFunctionPtr newFn, lunex::LuaTablePtr newTable,
             Forward forward) {
        fn = std::move(newFn);
        table = std::move(newTable);
        if (event == nullptr) return;
        AttachOnce(*event, forwarder, [owner = engine::Ref<Owner>(&owner), self, forward](const auto&... args) {
            if (Owner* o = owner.Get()) forward(*o, o->*self, args...);
        });
    }
    // Forgets the function and table and, with the event given, detaches every run-time listener.
    template <class E>
    void Remove(E* event) {
        fn.reset();
        table.reset();
        if (event != nullptr) event->RemoveAllListeners();
        forwarder = 0;
    }
};

}  // namespace Framework::adapter

/*
 * Turns script functions into typed delegates for the types of the catalogue. Register fills a
 * table from type to creator and sets the lunex hooks, so it must run before CreateDelegate can
 * find a type. Requests by type and those through the Create hook both go through Share, which
 * reuses a live bridge from the BridgeRegistry of the function's Lua state or has Creator build
 * one. A missing function yields a shared delegate that does nothing.
 */
#include "bindings/DelegateFactory.h"

#include <stdexcept>
#include <unordered_map>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Font.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "lunex/DelegateBridge.h"
#include "lunex/LuaState.h"
#include "middleware/skeletal/AnimationState.h"
#include "middleware/skeletal/SkeletonComponents.h"
#include "resources/Resource.h"
#include "update/VersionData.h"

namespace {

using lunex::DelegateBase;
using lunex::LuaFunctionPtr;
using lunex::LuaTablePtr;

// What an empty default returns: the zero of its result type (a rotation of four zeros and a
// colour of four zeros, not their usual defaults).
template <class R>
R ZeroResult() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, engine::Quaternion>) {
        return engine::Quaternion{0, 0, 0, 0};
    } else if constexpr (std::is_same_v<R, engine::Color>) {
        return engine::Color{0, 0, 0, 0};
    } else {
        return R{};
    }
}

template <class D, class Sig = typename D::Signature>
struct Nop;
template <class D, class R, class... A>
struct Nop<D, R(A...)> {
    // Ignores its target, which is why the empty default can be built over a null one.
    static R Call(void*, A...) { return ZeroResult<R>(); }
};

template <class D>
D EmptyDefault() {
    // One instance per delegate type, built on first use; callers get copies of it.
    static const D shared = D::Over(nullptr, nullptr, &Nop<D>::Call);
    return shared;
}

// A reference of 0 or below counts as no function, just like a null pointer.
bool Absent(const LuaFunctionPtr& func) { return !func || func->GetReference() <= 0; }

// The bridge class of type K is lunex::ScriptBridge<Delegates::K>.
template <class D>
D Creator(const LuaFunctionPtr& func, const LuaTablePtr& self, bool flag) {
    // With flag false, self is ignored even when a table is given.
    if (Absent(func)) return EmptyDefault<D>();
    using B = lunex::ScriptBridge<D>;
    auto bridge = std::make_shared<B>(func, flag ? self : nullptr);
    auto method = flag ? &B::InvokeCallWithSelf : &B::InvokeCall;
    // Stored with its type erased so that Share can rebuild a delegate without knowing D. Share
    // does not reuse a bridge whose method is null, so this must be set before the bridge is
    // handed out.
    bridge->SetBoundMethod(reinterpret_cast<lunex::DelegateMethod>(method));
    return D::Over(bridge, bridge.get(), method);
}

template <class D>
DelegateBase ErasedCreator(const LuaFunctionPtr& func, const LuaTablePtr& self, bool flag) {
    return Creator<D>(func, self, flag);
}

// Steps shared by every request: the empty default for no function, else the live bridge
// registered for (function, table, type), else a new one, registered.
DelegateBase Share(const engine::TypeInfo& type, DelegateFactory::DelegateCreate create, const LuaFunctionPtr& func,
                   const LuaTablePtr& self, bool flag) {
    // Returns before func is dereferenced, and keeps empty defaults out of the registry.
    if (Absent(func)) return create(nullptr, nullptr, flag);
    lunex::BridgeRegistry& registry = lunex::BridgeRegistry::Of(func->GetL());
    // The flag keeps a null table apart from no table: {f, null, true} calls with self, {f, null,
    // false} does not.
    lunex::BridgeKey key{func.get(), flag ? self.get() : nullptr, flag, &type};
    if (std::shared_ptr<lunex::DelegateBridge> bridge = registry.Find(key)) {
        // A bridge that has lost its function is passed over, and a new one is registered under
        // the same key.
        if (!bridge->IsAbsent() && bridge->BoundMethod() != nullptr) {
            return DelegateBase::Over(type, bridge, bridge.get(), bridge->BoundMethod());
        }
    }
    DelegateBase d = create(func, self, flag);
    const lunex::DelegateEntry& e = d.Entries().front();
    // Shares ownership with the entry's target but points at its bridge, so no second owner
    // arises.
    registry.Add(key, std::shared_ptr<lunex::DelegateBridge>(e.target, e.bridge));
    return d;
}

template <class D>
D Traits(const LuaFunctionPtr& func, const LuaTablePtr& self, bool flag) {
    return D::Cast(Share(D::StaticType(), &ErasedCreator<D>, func, self, flag));
}

struct Table {
    std::unordered_map<const engine::TypeInfo*, DelegateFactory::DelegateCreate> creators;
    // Keeps registration order, which the hash map does not.
    std::vector<const engine::TypeInfo*> order;
};

Table& Dict() {
    static Table table;
    return table;
}

void Add(const engine::TypeInfo& type, DelegateFactory::DelegateCreate create) {
    Table& t = Dict();
    // Throws before order is touched, so map and list stay in step.
    if (!t.creators.emplace(&type, create).second) {
        throw std::logic_error("Delegate " + type.FullName() + " is registered twice");
    }
    t.order.push_back(&type);
}

DelegateFactory::DelegateCreate Find(const engine::TypeInfo& t) {
    const Table& table = Dict();
    auto it = table.creators.find(&t);
    if (it == table.creators.end()) lunex::detail::ThrowDelegateNotRegistered(t);
    return it->second;
}

}  // namespace

void DelegateFactory::Init() { Register(); }

void DelegateFactory::Register() {
    // Clearing first lets Init run again without tripping the duplicate check in Add.
    Dict().creators.clear();
    Dict().order.clear();
#define KIV_ADD(Number, Key, ...) Add(Delegates::Key::StaticType(), &ErasedCreator<Delegates::Key>);
    KIV_DELEGATE_CATALOGUE(KIV_ADD)
#undef KIV_ADD
#define KIV_HOOK_CREATE(Number, Key, ...) lunex::DelegateTraits<Delegates::Key>::Create = &Traits<Delegates::Key>;
    KIV_DELEGATE_CATALOGUE(KIV_HOOK_CREATE)
#undef KIV_HOOK_CREATE
#define KIV_HOOK_CHECK(Number, Key, ...) lunex::TypeTraits<Delegates::Key>::Check = &DelegateFactory::Check_##Key;
    KIV_DELEGATE_CATALOGUE(KIV_HOOK_CHECK)
#undef KIV_HOOK_CHECK
#define KIV_HOOK_PUSH(Number, Key, ...) lunex::StackTraits<Delegates::Key>::Push = &DelegateFactory::Push_##Key;
    KIV_DELEGATE_CATALOGUE(KIV_HOOK_PUSH)
#undef KIV_HOOK_PUSH
}

DelegateBase DelegateFactory::CreateDelegate(const engine::TypeInfo& t, const LuaFunctionPtr& func) {
    // Find runs first, so an unregistered type throws even when func is null.
    return Share(t, Find(t), func, nullptr, false);
}

DelegateBase DelegateFactory::CreateDelegate(const engine::TypeInfo& t, const LuaFunctionPtr& func,
                                             const LuaTablePtr& self) {
    return Share(t, Find(t), func, self, true);
}

DelegateBase DelegateFactory::RemoveDelegate(const DelegateBase& obj, const LuaFunctionPtr& func) {
    return lunex::RemoveFunctionEntry(obj, func);
}

DelegateBase DelegateFactory::RemoveDelegate(const DelegateBase& obj, const DelegateBase& dg) {
    return lunex::RemoveBridgeEntry(obj, dg);
}

std::vector<const engine::TypeInfo*> DelegateFactory::RegisteredTypes() { return Dict().order; }

// These typed creators call Creator directly and bypass the registry: two calls with the same live
// function make two bridges, where CreateDelegate would reuse the first.
#define KIV_FACTORY_DEFINE(Number, Key, ...)                                                                  \
    Delegates::Key DelegateFactory::Key(const LuaFunctionPtr& func, const LuaTablePtr& self, bool flag) {     \
        return Creator<Delegates::Key>(func, self, flag);                                                     \
    }                                                                                                         \
    bool DelegateFactory::Check_##Key(lua_State* L, int pos) {                                                \
        return lunex::detail::TestDelegate(L, pos, Delegates::Key::StaticType());                             \
    }                                                                                                         \
    void DelegateFactory::Push_##Key(lua_State* L, const Delegates::Key& value) {                             \
        lunex::detail::PushDelegate(L, value);                                                                \
    }
KIV_DELEGATE_CATALOGUE(KIV_FACTORY_DEFINE)
#undef KIV_FACTORY_DEFINE

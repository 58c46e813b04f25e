/*
 * Implements immutable delegate lists, the script operators on them and the per-state registry of
 * script bridges. Combining and removing build new lists and leave their operands alone, so many
 * values can share one list. Scripts hold a list through a userdata handle: an operator body
 * checks its operands, turns a function into a delegate through DelegateHooks::createByType and
 * pushes the result. Removing a script entry can also queue a release of the references its bridge
 * holds. Delegate types are compared by address, and the removals return no delegate rather than
 * an empty list.
 */
#include "lunex/Delegate.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "lunex/DelegateBridge.h"
#include "lunex/Internals.h"
#include "lunex/LuaState.h"

namespace lunex {

const engine::TypeInfo& DelegateRootType() {
    static const engine::TypeInfo info("System.Delegate", &engine::Typed::StaticType(), nullptr);
    return info;
}

// --- Bridges ----------------------------------------------------------------------------------

bool DelegateBridge::IsAbsent() const {
    // A bridge counts as absent only when both parts are gone; one whose function is released but
    // whose table is alive is still present.
    bool funcGone = !func_ || !func_->IsAlive();
    bool tableGone = !self_ || !self_->IsAlive();
    return funcGone && tableGone;
}

bool DelegateBridge::Equals(const DelegateBridge& other) const {
    // Identity is tested first, so a bridge equals itself even after its function was released;
    // against another bridge, a released function never matches.
    if (this == &other) return true;
    if (!func_ || !func_->IsAlive()) return false;
    if (!RefEquals(func_.get(), other.func_.get())) return false;
    if (!self_ && !other.self_) return true;
    return RefEquals(self_.get(), other.self_.get());
}

void DelegateBridge::Dispose() {
    bound_ = nullptr;
    // The holds are dropped before the pointers are reset, since the pointers are needed to reach
    // them. Afterwards IsAbsent is true, and a second call does nothing more.
    if (func_) func_->Dispose();
    if (self_) self_->Dispose();
    func_.reset();
    self_.reset();
}

// --- Delegate values --------------------------------------------------------------------------

bool operator==(const DelegateBase& a, const DelegateBase& b) {
    // Also covers two missing delegates, whose list pointers are both null.
    if (a.list_ == b.list_) return true;
    if (!a.list_ || !b.list_) return false;
    return a.RuntimeType() == b.RuntimeType() && a.list_->Entries() == b.list_->Entries();
}

DelegateBase DelegateBase::Combine(const DelegateBase& a, const DelegateBase& b) {
    // With one side missing, the other side's list is shared rather than copied.
    if (!a) return b;
    if (!b) return a;
    if (a.RuntimeType() != b.RuntimeType()) {
        throw LuaException("cannot combine delegates of types " + a.RuntimeType()->FullName() + " and " +
                           b.RuntimeType()->FullName());
    }
    std::vector<DelegateEntry> entries;
    entries.reserve(a.Count() + b.Count());
    entries.insert(entries.end(), a.list_->Entries().begin(), a.list_->Entries().end());
    entries.insert(entries.end(), b.list_->Entries().begin(), b.list_->Entries().end());
    return DelegateBase(std::make_shared<const DelegateList>(*a.RuntimeType(), std::move(entries)));
}

DelegateBase DelegateBase::Remove(const DelegateBase& a, const DelegateBase& b) {
    if (!a || !b) return a;
    if (a.RuntimeType() != b.RuntimeType()) return a;
    const auto& all = a.list_->Entries();
    const auto& part = b.list_->Entries();
    // Without this check the unsigned subtraction below would wrap around when b is longer than a.
    if (part.size() > all.size()) return a;
    // Tries start positions from the back, so the last run wins. For [x, y, x, y] minus [x, y],
    // start begins at 3, the test lowers it to 2, and the match there leaves [x, y]. The decrement
    // inside the test lets position 0 be tried without the unsigned counter going below it first.
    for (std::size_t start = all.size() - part.size() + 1; start-- > 0;) {
        if (!std::equal(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(start))) continue;
        // Target and the invocation operator read the last entry of a non-null list, so a list
        // must never become empty.
        if (part.size() == all.size()) return DelegateBase();
        std::vector<DelegateEntry> entries;
        entries.reserve(all.size() - part.size());
        entries.insert(entries.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(start));
        entries.insert(entries.end(), all.begin() + static_cast<std::ptrdiff_t>(start + part.size()), all.end());
        return DelegateBase(std::make_shared<const DelegateList>(*a.RuntimeType(), std::move(entries)));
    }
    return a;
}

DelegateBase DelegateBase::RemoveAt(const DelegateBase& a, std::size_t index) {
    if (!a || index >= a.Count()) return a;
    if (a.Count() == 1) return DelegateBase();
    // The list is const and may be shared by other values, so the entry is erased from a copy.
    std::vector<DelegateEntry> entries = a.list_->Entries();
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return DelegateBase(std::make_shared<const DelegateList>(*a.RuntimeType(), std::move(entries)));
}

DelegateBase DelegateBase::Over(const engine::TypeInfo& type, std::shared_ptr<void> target, DelegateBridge* bridge,
                                DelegateMethod method) {
    // The bridge is a raw pointer into the same object as target; the entry's shared target is
    // what keeps it alive.
    DelegateEntry e{std::move(target), bridge, method};
    return DelegateBase(std::make_shared<const DelegateList>(type, std::vector<DelegateEntry>{std::move(e)}));
}

// --- Removal of script entries ----------------------------------------------------------------

DelegateBase RemoveFunctionEntry(const DelegateBase& obj, const LuaFunctionPtr& func) {
    if (!obj || !func) return obj;
    LuaState* state = func->GetLuaState();
    std::span<const DelegateEntry> entries = obj.Entries();
    // Searches from the front, unlike DelegateBase::Remove: [f, g, f] minus f leaves [g, f]. Only
    // one entry goes per call.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DelegateBridge* b = entries[i].bridge;
        if (b == nullptr || b->IsAbsent() || !RefEquals(b->GetFunction().get(), func.get())) continue;
        LuaFunctionPtr held = b->GetFunction();
        DelegateBase rest = DelegateBase::RemoveAt(obj, i);
        // Balances the one hold that belonged to the removed entry; the release is queued on the
        // state instead of being done here.
        if (state != nullptr) state->DeferRelease(held);
        return rest;
    }
    return obj;
}

DelegateBase RemoveBridgeEntry(const DelegateBase& obj, const DelegateBase& dg) {
    // Target is the bridge of dg's last entry, so when dg has several script entries only that
    // last one is looked for.
    DelegateBridge* target = dg.Target();
    if (target == nullptr || target->IsAbsent()) return DelegateBase::Remove(obj, dg);
    LuaState* state = target->GetFunction() ? target->GetFunction()->GetLuaState() : nullptr;
    std::span<const DelegateEntry> entries = obj.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        DelegateBridge* b = entries[i].bridge;
        // Matches by function and table, so the entry may use a different bridge object from dg's.
        // The plain Remove would demand the same target and method.
        if (b == nullptr || b->IsAbsent() || !b->Equals(*target)) continue;
        LuaFunctionPtr func = b->GetFunction();
        LuaTablePtr table = b->GetTable();
        DelegateBase rest = DelegateBase::RemoveAt(obj, i);
        if (state != nullptr) {
            state->DeferRelease(func);
            state->DeferRelease(table);
        }
        return rest;
    }
    return obj;
}

// --- Bridge registry --------------------------------------------------------------------------

namespace {

struct BridgeKeyHash {
    // Hashes the same four fields that BridgeKey's equality compares, pointers by address. The
    // last step shifts the flag in, so keys that differ only in withSelf get different hashes.
    std::size_t operator()(const BridgeKey& k) const {
        std::size_t h = std::hash<const void*>()(k.func);
        h = h * 31 + std::hash<const void*>()(k.table);
        h = h * 31 + std::hash<const void*>()(k.type);
        return h * 2 + (k.withSelf ? 1 : 0);
    }
};

// Only the address matters: it is a key in the Lua registry that no other object in the process
// shares. The value is never read.
char kRegistryKey;

int RegistryGc(lua_State* L) {
    auto* reg = static_cast<BridgeRegistry*>(lua_touserdata(L, 1));
    // Lua owns and frees the userdata's memory, so only the destructor is run here, never delete.
    if (reg != nullptr) reg->~BridgeRegistry();
    return 0;
}

}  // namespace

struct BridgeRegistry::Impl {
    std::unordered_map<BridgeKey, std::weak_ptr<DelegateBridge>, BridgeKeyHash> map;
    // Entry count at which Add next sweeps out expired entries.
    std::size_t sweepAt = 64;
};

BridgeRegistry::BridgeRegistry() : impl_(std::make_unique<Impl>()) {}
BridgeRegistry::~BridgeRegistry() = default;

BridgeRegistry& BridgeRegistry::Of(lua_State* L) {
    lua_pushlightuserdata(L, &kRegistryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // A missing entry reads as nil, for which lua_touserdata gives null, so the first call on a
    // state falls through to creation.
    if (auto* reg = static_cast<BridgeRegistry*>(lua_touserdata(L, -1))) {
        lua_pop(L, 1);
        return *reg;
    }
    lua_pop(L, 1);
    // Kept in the state's own registry so that it goes with the state.
    lua_pushlightuserdata(L, &kRegistryKey);
    void* mem = lua_newuserdata(L, sizeof(BridgeRegistry));
    // The object is constructed before the metatable with __gc is attached, so the collector
    // cannot run the destructor on raw memory.
    auto* reg = new (mem) BridgeRegistry();
    lua_newtable(L);
    lua_pushcfunction(L, &RegistryGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // The key pushed before the userdata is still below it, so this stores the pair and leaves the
    // stack as it was on entry.
    lua_rawset(L, LUA_REGISTRYINDEX);
    return *reg;
}

std::shared_ptr<DelegateBridge> BridgeRegistry::Find(const BridgeKey& key) {
    auto it = impl_->map.find(key);
    if (it == impl_->map.end()) return nullptr;
    // Locking gives the caller a strong reference in the same step as the liveness test, so the
    // bridge cannot expire in between.
    std::shared_ptr<DelegateBridge> bridge = it->second.lock();
    if (!bridge) impl_->map.erase(it);
    return bridge;
}

void BridgeRegistry::Add(const BridgeKey& key, const std::shared_ptr<DelegateBridge>& bridge) {
    if (key.func == nullptr || key.func->GetReference() < 1) return;
    if (impl_->map.size() >= impl_->sweepAt) {
        // Entries of collected bridges go in bulk once the table has doubled.
        std::erase_if(impl_->map, [](const auto& kv) { return kv.second.expired(); });
        // The next sweep waits until the surviving entries have doubled: 50 survivors give 100,
        // while 10 give the minimum of 64. This keeps the cost of sweeping low per added bridge.
        impl_->sweepAt = std::max<std::size_t>(64, impl_->map.size() * 2);
    }
    impl_->map[key] = bridge;
}

std::size_t BridgeRegistry::Prune() {
    return std::erase_if(impl_->map, [](const auto& kv) { return kv.second.expired(); });
}

std::size_t BridgeRegistry::Size() const { return impl_->map.size(); }

// --- Script side ------------------------------------------------------------------------------

namespace detail {

namespace {

// Passing no type accepts a delegate of any type; callers take the type from the returned list.
std::shared_ptr<const DelegateList> CheckDelegateOperand(lua_State* L, int idx) {
    auto list = ToDelegateList(L, idx, nullptr);
    if (!list) ThrowArgError(L, idx, DelegateRootType().FullName());
    return list;
}

DelegateBase CreateByType(const engine::TypeInfo& type, const LuaFunctionPtr& func) {
    if (DelegateHooks::createByType == nullptr) {
        throw LuaException("Delegate " + type.FullName() + " not register");
    }
    return DelegateHooks::createByType(type, func);
}

LuaFunctionPtr CheckFunctionOperand(lua_State* L, int idx) {
    // Checked before the conversion so that nil is refused too.
    if (lua_type(L, idx) != LUA_TFUNCTION) ThrowArgError(L, idx, "function");
    return Stack<LuaFunctionPtr>::Get(L, idx);
}

// d + f
int DelegateAddBody(lua_State* L) {
    DelegateBase d = DelegateBase::FromList(CheckDelegateOperand(L, 1));
    LuaFunctionPtr func = CheckFunctionOperand(L, 2);
    DelegateBase added = CreateByType(*d.RuntimeType(), func);
    PushDelegate(L, DelegateBase::Combine(d, added));
    return 1;
}

// d - f, d - d2
int DelegateSubBody(lua_State* L) {
    DelegateBase d = DelegateBase::FromList(CheckDelegateOperand(L, 1));
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        LuaFunctionPtr func = Stack<LuaFunctionPtr>::Get(L, 2);
        DelegateBase rest = RemoveFunctionEntry(d, func);
        // Must come after the removal, which still compares against func and takes the state from
        // it. This is separate from the hold released for the removed entry.
        func->Dispose();  // the hold this conversion took
        PushDelegate(L, rest);
        return 1;
    }
    if (auto other = ToDelegateList(L, 2, nullptr)) {
        PushDelegate(L, RemoveBridgeEntry(d, DelegateBase::FromList(other)));
        return 1;
    }
    ThrowArgError(L, 2, "function");
}

std::shared_ptr<EventObject> ToEventObject(lua_State* L, int idx) {
    ObjectUd* ud = ToObjectUd(L, idx);
    // The type must match exactly before the shared pointer is cast, because the cast itself
    // checks nothing.
    if (ud == nullptr || ud->handle.type != &EventObject::StaticType() || !ud->handle.share) return nullptr;
    return std::static_pointer_cast<EventObject>(ud->handle.share);
}

// Nothing is subscribed here: the result only records the operation, and EventSetterBody applies
// it on assignment. The delegate is built for Sub as well, since the setter subtracts it from the
// member. The type and name come from ev, but not its earlier operation, so `ev + f + g` carries
// only g.
int EventOperation(lua_State* L, EventOp op) {
    std::shared_ptr<EventObject> ev = ToEventObject(L, 1);
    if (!ev) ThrowArgError(L, 1, EventObject::StaticType().FullName());
    LuaFunctionPtr func = CheckFunctionOperand(L, 2);
    DelegateBase d = CreateByType(ev->EventType(), func);
    PushEventObject(L, std::make_shared<EventObject>(ev->EventType(), ev->Name(), op, std::move(d)));
    return 1;
}
int EventAddBody(lua_State* L) { return EventOperation(L, EventOp::Add); }
int EventSubBody(lua_State* L) { return EventOperation(L, EventOp::Sub); }

// The class table of `type` with the two operators, once per state.
void EnsureOperatorClass(lua_State* L, const engine::TypeInfo& type, lua_CFunction add, lua_CFunction sub) {
    LuaState::Internals& in = StateOf(L)->In();
    // Repeated pushes stop at this test, so the class table is filled once per state.
    if (in.IsRegistered(type)) return;
    PushClassTable(L, type);
    lua_pushstring(L, "__add");
    PushSharedFunction(L, add);
    lua_rawset(L, -3);
    lua_pushstring(L, "__sub");
    PushSharedFunction(L, sub);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    in.MarkRegistered(type);
}

}  // namespace

void PushDelegate(lua_State* L, const DelegateBase& d) {
    const std::shared_ptr<const DelegateList>& list = d.List();
    if (!list) {
        lua_pushnil(L);
        return;
    }
    // The operators are registered on the root type, while the handle below carries the delegate's
    // own run-time type.
    EnsureOperatorClass(L, DelegateRootType(), &RawFn<&DelegateAddBody>, &RawFn<&DelegateSubBody>);
    ObjectHandle h;
    h.hold = Hold::Shared;
    h.type = &list->GetType();
    // The const is cast away only to fit the handle; ToDelegateList gives the list back as const,
    // so it stays immutable.
    h.ptr = const_cast<DelegateList*>(list.get());
    h.share = std::const_pointer_cast<DelegateList>(list);
    PushHandle(L, std::move(h));
}

std::shared_ptr<const DelegateList> ToDelegateList(lua_State* L, int idx, const engine::TypeInfo* type) {
    ObjectUd* ud = ToObjectUd(L, idx);
    if (ud == nullptr || !ud->handle.share || !ud->handle.type->IsA(DelegateRootType())) return nullptr;
    if (type != nullptr && ud->handle.type != type) return nullptr;
    // Casts to DelegateList first, the class PushDelegate stored, and only then adds const.
    return std::static_pointer_cast<const DelegateList>(std::static_pointer_cast<DelegateList>(ud->handle.share));
}

bool TestDelegate(lua_State* L, int idx, const engine::TypeInfo& type) {
    if (lua_isnoneornil(L, idx)) return true;
    ObjectUd* ud = ToObjectUd(L, idx);
    if (ud == nullptr) return false;
    // A slot whose object is gone passes the test just as nil does.
    if (ud->handle.Get() == nullptr) return true;
    return ud->handle.type == &type;
}

// Raised when a delegate type has no creator in its traits; the text matches the one CreateByType
// uses for a missing hook.
void ThrowDelegateNotRegistered(const engine::TypeInfo& type) {
    throw LuaException("Delegate " + type.FullName() + " not register");
}

void PushEventObject(lua_State* L, std::shared_ptr<EventObject> ev) {
    EnsureOperatorClass(L, EventObject::StaticType(), &RawFn<&EventAddBody>, &RawFn<&EventSubBody>);
    PushShared(L, ev);
}

std::shared_ptr<EventObject> CheckEventAssignment(lua_State* L, int idx, const std::string& eventFullName,
                                                  const std::string& declaringType) {
    // Catches plain assignments such as `room.OnDone = f`, where the value is not the result of
    // `+` or `-` on the event.
    if (lua_type(L, idx) != LUA_TUSERDATA) {
        Throw(L, "The event '" + eventFullName +
                     "' can only appear on the left hand side of += or -= when used outside of the type '" +
                     declaringType + "'");
    }
    std::shared_ptr<EventObject> ev = ToEventObject(L, idx);
    if (!ev) ThrowArgError(L, idx, EventObject::StaticType().FullName());
    return ev;
}

void FailResult(LuaFunction& f, int idx, const std::string& expected) {
    // The type name is read from the result slot before EndCall closes the call. An idx of 0 means
    // that there is no result to name.
    std::string found = idx == 0 ? "no value" : TypeNameAt(f.GetL(), idx);
    f.EndCall();
    throw ScriptException(expected + " expected, got " + found);
}

void FailNilResult(LuaFunction& f, const std::string& expected) {
    // The call is closed before throwing, so the caller must not use its results or end it again.
    f.EndCall();
    throw NullReferenceError("the script function returned nil where " + expected + " is required");
}

}  // namespace detail

void EventOpWrap::Register(LuaState& state) {
    using E = EventOp;
    state.OpenEnum(EnumInfo<E>::Type());
    // Members are added between OpenEnum and CloseEnum. The value 0, an event object with no
    // operation, gets no name in scripts.
    state.AddVariable("Add", EnumValue<E::Add>, nullptr);
    state.AddVariable("Sub", EnumValue<E::Sub>, nullptr);
    state.AddFunction("IntToEnum", IntToEnum<E>);
    state.CloseEnum();
    RegisterEnumTraits<E>();
}

}  // namespace lunex

#include "startup/LuaComponentContainer.h"

#include <algorithm>

#include "core/SceneNodeUtil.h"
#include "lunex/Exceptions.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"

namespace Framework {

namespace {

constexpr const char* kEventNames[kLuaComponentEventCount] = {
    "Awake", "OnEnable", "Update", "OnDisable", "OnDestroy",
    "OnCollisionEnter", "OnCollisionExit", "OnCollisionStay",
    "OnTriggerEnter", "OnTriggerExit", "OnTriggerStay",
    "OnCollisionEnter2D", "OnCollisionExit2D", "OnCollisionStay2D",
    "OnTriggerEnter2D", "OnTriggerExit2D", "OnTriggerStay2D",
};

// The longest class ancestry walked; a longer "super" chain is taken for a cycle.
constexpr int kMaxAncestry = 256;

// References go back through the runtime's deferred release: a function may be running when its
// component is detached.
template <class Ref>
void Release(std::shared_ptr<Ref>& ref) {
    if (ref) {
        if (lunex::LuaState* state = ref->GetLuaState()) state->DeferRelease(ref);
    }
    ref.reset();
}

lua_State* StateOf(const lunex::LuaTablePtr& t) { return t && t->IsAlive() ? t->GetL() : nullptr; }

// t[field] as a string (metatables apply), or none.
std::optional<std::string> StringField(lua_State* L, int index, const char* field) {
    lua_getfield(L, index, field);
    std::optional<std::string> out;
    if (lua_type(L, -1) == LUA_TSTRING) out = std::string(lua_tostring(L, -1));
    lua_pop(L, 1);
    return out;
}

// Whether the component table at `index` or one of its class ancestors has class name `name`.
bool InAncestry(lua_State* L, int index, const std::string& name) {
    const int base = lua_gettop(L);
    const void* self = lua_topointer(L, index);
    lua_pushvalue(L, index);
    bool match = false;
    for (int step = 0;; ++step) {
        if (step == kMaxAncestry) {
            lua_settop(L, base);
            throw lunex::LuaException("LuaComponentContainer: the class ancestry of " + name +
                                      " does not end (a \"super\" cycle?)");
        }
        std::optional<std::string> cname = StringField(L, -1, "__cname");
        if (cname && *cname == name) {
            match = true;
            break;
        }
        if (lua_type(L, -1) != LUA_TTABLE && lua_type(L, -1) != LUA_TUSERDATA) break;
        lua_getfield(L, -1, "super");
        lua_remove(L, -2);
        if (lua_isnil(L, -1) || lua_topointer(L, -1) == self) break;
    }
    lua_settop(L, base);
    return match;
}

}  // namespace

LuaComponentEntry::LuaComponentEntry(engine::Ref<LuaComponentContainer> owner, std::string name, lunex::LuaTablePtr target)
    : container(std::move(owner)), compName(std::move(name)), compTarget(std::move(target)) {
    lua_State* L = StateOf(compTarget);
    if (L == nullptr) return;
    lunex::LuaState* state = compTarget->GetLuaState();
    compTarget->Push(L);
    for (int i = 0; i < kLuaComponentEventCount; ++i) {
        lua_getfield(L, -1, kEventNames[i]);
        if (lua_type(L, -1) == LUA_TFUNCTION) funcs[i] = state->ToLuaFunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

LuaComponentEntry::~LuaComponentEntry() { Dispose(); }

void LuaComponentEntry::Dispose() {
    compName.clear();
    Release(compTarget);
    for (auto& f : funcs) Release(f);
}

bool LuaComponentContainer::Live() const { return sceneObject().activeInHierarchy() && enabled(); }

lunex::LuaTablePtr LuaComponentContainer::Add(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass) {
    LuaComponentContainer* container = SceneNodeUtil::AddComponentOnce<LuaComponentContainer>(go);
    if (container == nullptr) return nullptr;
    if (lunex::LuaTablePtr found = container->GetLuaComponent(tableClass)) return found;
    lua_State* L = StateOf(tableClass);
    if (L == nullptr) return nullptr;

    tableClass->Push(L);
    std::string name = StringField(L, -1, "__cname").value_or("");
    lua_getfield(L, -1, "New");
    lunex::LuaFunctionPtr ctor;
    if (lua_type(L, -1) == LUA_TFUNCTION) ctor = tableClass->GetLuaState()->ToLuaFunction(L, -1);
    lua_pop(L, 2);
    if (!ctor) return nullptr;

    lunex::LuaTablePtr table;
    try {
        ctor->BeginCall();
        ctor->PushArg(container);
        ctor->Run();
        table = ctor->ResultCount() > 0 ? ctor->Read<lunex::LuaTablePtr>() : nullptr;
        ctor->EndCall();
    } catch (...) {
        Release(ctor);
        throw;
    }
    Release(ctor);
    if (!table) return nullptr;

    EntryPtr entry = container->AddEntry(name, table);
    // The name is taken by a table of another class: the new table is returned unattached.
    if (!entry) return table;
    container->isAwakeInvoked_ = true;
    if (container->canLuaAwakeInvoked_) {
        if (lunex::LuaFunctionPtr awake = entry->Func(LuaComponentEvent::Awake)) awake->Invoke<void>(entry->compTarget);
        if (container->Live() && entry->compTarget) {
            if (lunex::LuaFunctionPtr enable = entry->Func(LuaComponentEvent::OnEnable)) enable->Invoke<void>(entry->compTarget);
        }
    }
    return table;
}

LuaComponentContainer* LuaComponentContainer::Get(engine::SceneObject* go) {
    return SceneNodeUtil::AddComponentOnce<LuaComponentContainer>(go);
}

lunex::LuaTablePtr LuaComponentContainer::Get(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass) {
    LuaComponentContainer* container = go != nullptr ? go->GetComponent<LuaComponentContainer>() : nullptr;
    return container != nullptr ? container->GetLuaComponent(tableClass) : nullptr;
}

void LuaComponentContainer::Remove(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass) {
    LuaComponentContainer* container = go != nullptr ? go->GetComponent<LuaComponentContainer>() : nullptr;
    if (container == nullptr) return;
    std::optional<std::string> name = container->GetLuaComponentName(tableClass);
    if (name && !name->empty()) container->RemoveEntry(*name);
}

const LuaComponentContainer::EntryPtr* LuaComponentContainer::FindMatching(const lunex::LuaTablePtr& tableClass) {
    lua_State* L = StateOf(tableClass);
    if (L == nullptr) return nullptr;
    tableClass->Push(L);
    std::optional<std::string> name = StringField(L, -1, "__cname");
    lua_pop(L, 1);
    if (!name) return nullptr;
    for (const EntryPtr& entry : entries_) {
        if (!entry->compTarget || !entry->compTarget->IsAlive()) continue;
        entry->compTarget->Push(L);
        bool match = false;
        try {
            match = InAncestry(L, lua_gettop(L), *name);
        } catch (...) {
            lua_pop(L, 1);
            throw;
        }
        lua_pop(L, 1);
        if (match) return &entry;
    }
    return nullptr;
}

lunex::LuaTablePtr LuaComponentContainer::GetLuaComponent(const lunex::LuaTablePtr& tableClass) {
    const EntryPtr* entry = FindMatching(tableClass);
    return entry != nullptr ? (*entry)->compTarget : nullptr;
}

std::optional<std::string> LuaComponentContainer::GetLuaComponentName(const lunex::LuaTablePtr& tableClass) {
    const EntryPtr* entry = FindMatching(tableClass);
    if (entry == nullptr) return std::nullopt;
    return (*entry)->compName;
}

LuaComponentContainer::EntryPtr LuaComponentContainer::AddEntry(const std::string& compName, const lunex::LuaTablePtr& compTarget) {
    if (destroyed_ || std::find(compNames.begin(), compNames.end(), compName) != compNames.end()) return nullptr;
    compNames.push_back(compName);
    auto entry = std::make_shared<LuaComponentEntry>(engine::Ref<LuaComponentContainer>(this), compName, compTarget);
    entries_.push_back(entry);
    return entry;
}

void LuaComponentContainer::RemoveEntry(const std::string& compName) {
    auto name = std::find(compNames.begin(), compNames.end(), compName);
    if (name == compNames.end()) return;
    compNames.erase(name);
    auto it = std::find_if(entries_.rbegin(), entries_.rend(), [&](const EntryPtr& e) { return e->compName == compName; });
    if (it == entries_.rend()) return;
    EntryPtr entry = *it;  // kept while its functions run
    // The entry leaves the list whatever its functions do.
    struct Detach {
        LuaComponentContainer& self;
        EntryPtr& entry;
        ~Detach() {
            entry->Dispose();
            self.entries_.erase(std::remove(self.entries_.begin(), self.entries_.end(), entry), self.entries_.end());
        }
    } detach{*this, entry};
    if (Live() && entry->compTarget) {
        if (lunex::LuaFunctionPtr f = entry->Func(LuaComponentEvent::OnDisable)) f->Invoke<void>(entry->compTarget);
    }
    if (entry->compTarget) {
        if (lunex::LuaFunctionPtr f = entry->Func(LuaComponentEvent::OnDestroy)) f->Invoke<void>(entry->compTarget);
    }
}

void LuaComponentContainer::Awake() {
    if (isAwakeInvoked_) return;
    isAwakeInvoked_ = true;
    Pass(LuaComponentEvent::Awake);
}

void LuaComponentContainer::OnEnable() { Pass(LuaComponentEvent::OnEnable); }

void LuaComponentContainer::Update() { Pass(LuaComponentEvent::Update); }

void LuaComponentContainer::OnDisable() { Pass(LuaComponentEvent::OnDisable); }

void LuaComponentContainer::OnDestroy() {
    if (destroyed_) return;
    // Whatever a function does, every component is dropped and the container takes no more calls.
    struct Drop {
        LuaComponentContainer& self;
        ~Drop() {
            self.destroyed_ = true;
            for (EntryPtr& e : self.entries_) e->Dispose();
            self.entries_.clear();
            self.entries_.shrink_to_fit();
            self.tempList_.clear();
            self.tempList_.shrink_to_fit();
        }
    } drop{*this};
    Pass(LuaComponentEvent::OnDestroy, nullptr, false, true);
}

// A snapshot of the entries goes to the end of the scratch list, so that functions may attach and
// detach components during the pass: new ones wait for the next pass, detached (disposed) ones are
// skipped. A pass begun inside another one (a function deactivating its own object) works on its
// own part of the list and cuts the list back to where it began, so the outer pass then finds
// fewer positions and stops; no pass reads past the list's end. The list keeps its capacity, so a
// pass allocates nothing.
void LuaComponentContainer::Pass(LuaComponentEvent event, engine::Object* arg, bool withArg, bool disposeAfter) {
    if (destroyed_) return;
    const std::size_t start = tempList_.size();
    tempList_.insert(tempList_.end(), entries_.begin(), entries_.end());
    const std::size_t end = tempList_.size();
    struct Cut {
        std::vector<EntryPtr>& list;
        std::size_t start;
        ~Cut() {
            if (list.size() > start) list.resize(start);
        }
    } cut{tempList_, start};
    for (std::size_t i = start; i < end && i < tempList_.size(); ++i) {
        EntryPtr entry = tempList_[i];
        if (entry->compTarget) {
            // The reference is copied: the function may detach its own component.
            // A function of a state that is gone (the host disposes it at quit, before the objects
            // are torn down) is skipped.
            if (lunex::LuaFunctionPtr f = entry->Func(event); f && f->IsAlive()) {
                if (withArg) {
                    f->Invoke<void>(entry->compTarget, arg);
                } else {
                    f->Invoke<void>(entry->compTarget);
                }
            }
        }
        if (disposeAfter) entry->Dispose();
    }
}

}  // namespace Framework

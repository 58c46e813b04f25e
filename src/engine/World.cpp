/*
 * Runs the life of scene objects and components, from creation through waking, starting and update
 * passes to deferred destruction, and loads and unloads the scenes that hold them. `objects` owns
 * the scene objects and these own their components; the update list and the scenes' root lists
 * hold raw pointers, which must be taken out before the target is freed. A component passes Awake,
 * OnEnable and the start queue before it enters the update list. Callbacks may destroy or switch
 * almost anything, so loops around them work on copied handles and check again after a call.
 */
#include "engine/World.h"

#include <algorithm>

#include "engine/LayerMask.h"
#include "engine/RoutineRunner.h"

namespace engine::detail {

// Also true for types derived from Transform, which Attach can put in place of the plain one.
bool IsTransform(const Component& c) { return c.GetType().IsA(Transform::StaticType()); }

World& World::Get() {
    static World world;
    return world;
}

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject* World::CreateObject(std::string name) {
    std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name)));
    SceneObject* o = owned.get();
    // `worldIndex_` is the object's position in `objects`; Free relies on it to remove the object
    // without a search.
    o->worldIndex_ = static_cast<int>(objects.size());
    objects.push_back(std::move(owned));

    auto t = std::make_unique<Transform>();
    t->owner_ = o;
    t->awake_ = true;  // transforms take no part in the lifecycle
    o->transform_ = t.get();
    // The transform is the first component added, so it sits at `components_[0]`, the slot Attach
    // overwrites when it swaps the transform.
    o->components_.push_back(std::move(t));
    AddRoot(*o, SceneForNewObject());
    return o;
}

// `result` stays null when the component is refused, and also when its own Awake or OnEnable
// destroyed it. On an inactive object nothing is called yet; Wake catches up when the object
// becomes active.
void World::Attach(SceneObject& owner, std::unique_ptr<Component> component, Component*& result) {
    result = nullptr;
    if (!component) return;
    if (owner.dying_ || owner.IsDestroyed()) {
        Debug::LogError("Cannot add a component to the destroyed object '" + owner.GetName() + "'");
        return;
    }
    Component& c = *component;
    if (IsTransform(c)) {
        Transform& old = *owner.transform_;
        // Refused when the present transform is already of the new type or derived from it. A
        // plain Transform can thus give way to a derived one, but not the other way round.
        if (old.GetType().IsA(c.GetType())) {
            Debug::LogError("Cannot add a " + c.GetType().FullName() + " to '" + owner.GetName() +
                            "': it already has one");
            return;
        }
        auto& replacement = static_cast<Transform&>(c);
        replacement.owner_ = &owner;
        replacement.awake_ = true;
        // The old transform's state must be taken over before the slot is overwritten below,
        // because that assignment deletes the old one.
        replacement.TakeOver(old);
        owner.transform_ = &replacement;
        owner.components_[0] = std::move(component);  // frees the old transform
        result = &replacement;
        return;
    }
    c.owner_ = &owner;
    owner.components_.push_back(std::move(component));
    Ref<Component> ref(c);
    if (owner.activeInHierarchy_) {
        if (batchDepth_ > 0) {
            QueueWake(owner);
        } else {
            c.awake_ = true;
            SafeCall([&] { c.Awake(); });
            // `awake_` is already set during Awake, so a component that switches itself off and on
            // there has had its OnEnable; `enableCalled_` prevents a second one.
            if (ref && c.enabled_ && !c.dying_ && !c.enableCalled_ && owner.activeInHierarchy_) CallEnable(c);
        }
    }
    result = ref.Get();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void World::QueueWake(SceneObject& o) {
    if (o.wakeQueued_) return;
    o.wakeQueued_ = true;
    wakeQueue_.emplace_back(o);
}

void World::EndBatch() {
    // Only the outermost EndBatch wakes objects: with two batches open, the first call takes the
    // depth from 2 to 1 and returns. A call without an open batch does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Waking may queue no more (the batch is over), but keep going until the queue is empty.
    while (!wakeQueue_.empty()) {
        auto queue = std::move(wakeQueue_);
        wakeQueue_.clear();
        for (auto& ref : queue) {
            SceneObject* o = ref.Get();
            if (o == nullptr) continue;
            // Cleared before waking, so that the object can be queued again by a batch opened
            // inside one of its callbacks.
            o->wakeQueued_ = false;
            if (o->activeInHierarchy_ && !o->dying_) Wake(*o);
        }
    }
}

// Brings an active object's components up to date: Awake for those that never had it, then
// OnEnable for the enabled ones. It can be repeated safely in effect, since `awake_` and
// `enableCalled_` filter out what was done. Components added by a callback are not in the copied
// list; Attach handles them itself.
void World::Wake(SceneObject& o) {
    std::vector<Ref<Component>> comps;
    comps.reserve(o.components_.size());
    for (auto& c : o.components_) comps.emplace_back(c.get());
    Ref<SceneObject> self(o);
    for (auto& ref : comps) {
        if (!self || !o.activeInHierarchy_ || o.dying_) return;
        Component* c = ref.Get();
        if (c == nullptr || c->dying_ || IsTransform(*c)) continue;
        if (!c->awake_) {
            c->awake_ = true;
            SafeCall([&] { c->Awake(); });
            if (!ref) continue;
        }
        if (c->enabled_ && !c->enableCalled_ && !c->dying_ && self && o.activeInHierarchy_) CallEnable(*c);
    }
}

void World::CallEnable(Component& c) {
    Ref<Component> ref(c);
    // Set before the callback so that disabling the component inside OnEnable reaches CallDisable
    // and gets its matching OnDisable.
    c.enableCalled_ = true;
    SafeCall([&] { c.OnEnable(); });
    if (!ref || !c.enableCalled_) return;  // destroyed or disabled again inside OnEnable
    if (!c.started_) {
        QueueStart(c);
    } else {
        AddToUpdate(c);
    }
}

// Does nothing unless OnEnable was called, which keeps the two callbacks paired. A waiting Start
// entry stays in the queue; RunStarts drops it if the component is still disabled by then.
void World::CallDisable(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    RemoveFromUpdate(c);
    SafeCall([&] { c.OnDisable(); });
}

void World::SetEnabled(Component& c, bool enabled) {
    if (IsTransform(c) || c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    // The flag alone is stored while the component can't run; Wake reads it once the object is
    // active.
    if (c.owner_ == nullptr || !c.awake_ || c.dying_ || !c.owner_->activeInHierarchy_) return;
    if (enabled) {
        if (!c.enableCalled_) CallEnable(c);
    } else {
        CallDisable(c);
    }
}

void World::QueueStart(Component& c) {
    if (c.queuedForStart_) return;
    c.queuedForStart_ = true;
    startQueue_.emplace_back(c);
}

void World::AddToUpdate(Component& c) {
    if (c.updateSlot_ >= 0) return;
    // `updateSlot_` is the component's index in `update_`, negative when it isn't listed.
    c.updateSlot_ = static_cast<int>(update_.size());
    update_.push_back(&c);
}

void World::RemoveFromUpdate(Component& c) {
    if (c.updateSlot_ < 0) return;
    // Leaves a hole instead of erasing, because an update pass may be walking the list by index
    // and would otherwise skip the following component.
    update_[static_cast<size_t>(c.updateSlot_)] = nullptr;
    c.updateSlot_ = -1;
    ++updateHoles_;
}

// Closes the holes and keeps the order: A, hole, B becomes A, B, and B's slot changes from 2 to 1.
// Because entries move, it must not run during an update pass.
void World::CompactUpdateList() {
    if (updateHoles_ == 0) return;
    size_t out = 0;
    for (Component* c : update_) {
        if (c == nullptr) continue;
        c->updateSlot_ = static_cast<int>(out);
        update_[out++] = c;
    }
    update_.resize(out);
    updateHoles_ = 0;
}

void World::CollectSubtree(SceneObject& o, std::vector<Ref<SceneObject>>& out) {
    out.emplace_back(o);
    for (Transform* child : o.transform_->children_) CollectSubtree(*child->owner_, out);
}

// Works in two steps: first the new `activeInHierarchy_` values are set for the whole subtree,
// then callbacks run, so that a callback sees the final state of the hierarchy.
void World::RefreshActive(SceneObject& root) {
    std::vector<Ref<SceneObject>> changed;
    auto collect = [&](auto& self, SceneObject& o, bool parentActive) -> void {
        bool now = o.activeSelf_ && parentActive && !o.dying_;
        // An object whose state doesn't change ends the descent, as its children depend on it
        // alone. A child switched off itself stays inactive when its parent is switched on, and so
        // does all below it.
        if (now == o.activeInHierarchy_) return;
        o.activeInHierarchy_ = now;
        changed.emplace_back(o);
        for (Transform* child : o.transform_->children_) self(self, *child->owner_, now);
    };
    Transform* parent = root.transform_->parent_;
    collect(collect, root, parent == nullptr || parent->owner_->activeInHierarchy_);

    for (auto& ref : changed) {
        SceneObject* o = ref.Get();
        if (o == nullptr || o->dying_) continue;
        // The state is read afresh, not remembered from the collection, since a callback of an
        // earlier object may have switched this one back.
        if (o->activeInHierarchy_) {
            if (batchDepth_ > 0) {
                QueueWake(*o);
            } else {
                Wake(*o);
            }
        } else {
            std::vector<Ref<Component>> comps;
            for (auto& c : o->components_) comps.emplace_back(c.get());
            for (auto& cref : comps) {
                Component* c = cref.Get();
                if (c == nullptr) continue;
                RoutineRunner::Get().StopAll(*c, /*deactivating=*/true);
                CallDisable(*c);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Passes

void World::RunStarts() {
    // Components enabled by a Start are queued anew and started in the same call, which returns
    // only when no entry is left.
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& ref : queue) {
            Component* c = ref.Get();
            if (c == nullptr) continue;
            c->queuedForStart_ = false;
            if (!c->enableCalled_ || c->started_ || c->dying_) continue;
            // Set before the call, so that toggling the component inside Start leads to the update
            // list and not to a second Start.
            c->started_ = true;
            SafeCall([&] { c->Start(); });
            if (ref && c->enableCalled_) AddToUpdate(*c);
        }
    }
}

// The three update passes visit the components in the list when the pass began; ones enabled
// during the pass wait for the next pass.
void World::RunFixedUpdate() {
    const size_t n = update_.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexing is needed because a callback may append to `update_` and move its storage.
        // Removal only nulls a slot, so `i` stays within the list and the removed component is
        // skipped.
        if (Component* c = update_[i]) SafeCall([c] { c->FixedUpdate(); });
    }
}

void World::RunUpdate() {
    const size_t n = update_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Component* c = update_[i]) SafeCall([c] { c->Update(); });
    }
}

void World::RunLateUpdate() {
    const size_t n = update_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Component* c = update_[i]) SafeCall([c] { c->LateUpdate(); });
    }
}

void World::RunGUI() {
    const size_t n = update_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Component* c = update_[i]) SafeCall([c] { c->OnGUI(); });
    }
}

// Only queues the object; it lives on until RunDestroys. `destroyPending_` keeps repeated requests
// from queuing it twice, and objects that are neither scene objects nor components are ignored.
void World::RequestDestroy(Object& object) {
    if (auto* o = dynamic_cast<SceneObject*>(&object)) {
        if (o->destroyPending_ || o->dying_) return;
        o->destroyPending_ = true;
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (IsTransform(*c)) {
            Debug::LogError("Cannot destroy the Transform of '" + c->sceneObject().GetName() +
                            "'; destroy the scene object instead");
            return;
        }
        if (c->destroyPending_ || c->dying_) return;
        c->destroyPending_ = true;
    } else {
        return;
    }
    destroyQueue_.emplace_back(&object);
}

void World::RunDestroys() {
    // Requests made by OnDisable or OnDestroy land in a new queue and are carried out in this same
    // call.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            Object* obj = ref.Get();
            if (obj == nullptr) continue;
            if (auto* o = dynamic_cast<SceneObject*>(obj)) {
                DestroyObjectNow(*o);
            } else if (auto* c = dynamic_cast<Component*>(obj)) {
                DestroyComponentNow(*c);
            }
        }
    }
    CompactUpdateList();
}

void World::DestroyObjectNow(SceneObject& object) {
    if (object.dying_) return;
    std::vector<Ref<SceneObject>> tree;
    CollectSubtree(object, tree);
    // The whole tree is marked before the first callback, so that Attach refuses new components on
    // it and Wake leaves it alone.
    for (auto& ref : tree) ref->dying_ = true;

    auto components = [](SceneObject& o) {
        std::vector<Ref<Component>> out;
        for (auto& c : o.components_) out.emplace_back(c.get());
        return out;
    };
    // OnDisable for the whole tree first, then OnDestroy, parents before children.
    for (auto& ref : tree) {
        if (!ref) continue;
        for (auto& cref : components(*ref)) {
            if (Component* c = cref.Get()) {
                RoutineRunner::Get().StopAll(*c);
                CallDisable(*c);
            }
        }
    }
    for (auto& ref : tree) {
        if (!ref) continue;
        for (auto& cref : components(*ref)) {
            Component* c = cref.Get();
            if (c == nullptr || c->dying_) continue;
            c->dying_ = true;
            if (c->awake_ && !IsTransform(*c)) SafeCall([c] { c->OnDestroy(); });
        }
    }
    if (!object.IsDestroyed()) {
        // The surviving parent or the scene's root list must let go of the object here, or it
        // would keep a pointer to freed memory.
        if (Transform* parent = object.transform_->parent_) {
            parent->DetachChild(*object.transform_);
        } else {
            RemoveRoot(object);
        }
        // Children made during OnDestroy go with the tree, without callbacks.
        tree.clear();
        CollectSubtree(object, tree);
    }
    // CollectSubtree lists parents first, so walking backwards frees children before their
    // parents.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (SceneObject* o = it->Get()) Free(*o);
    }
}

void World::DestroyComponentNow(Component& c) {
    if (c.dying_) return;
    Ref<Component> ref(c);
    RoutineRunner::Get().StopAll(c);
    CallDisable(c);
    if (!ref) return;
    c.dying_ = true;
    if (c.awake_) SafeCall([&] { c.OnDestroy(); });
    if (!ref) return;  // its object went with it
    SceneObject& owner = *c.owner_;
    // CallDisable took it off the list, but its OnDisable could have enabled it again; the list
    // must not keep a pointer to it.
    RemoveFromUpdate(c);
    auto& list = owner.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);  // frees it; handles read destroyed
}

void World::Free(SceneObject& o) {
    for (auto& c : o.components_) {
        RoutineRunner::Get().StopAll(*c);
        RemoveFromUpdate(*c);
        c->dying_ = true;
    }
    o.transform_->parent_ = nullptr;
    o.transform_->children_.clear();
    const size_t index = static_cast<size_t>(o.worldIndex_);
    // The last object fills the gap, so removal needs no shifting but changes the order. Freeing
    // index 1 of 5 moves the object at 4 to 1 and updates its `worldIndex_`.
    if (index != objects.size() - 1) {
        std::swap(objects[index], objects.back());
        objects[index]->worldIndex_ = static_cast<int>(index);
    }
    objects.pop_back();  // frees the object and its components
}

void World::DestroyAll() {
    // OnDestroy may create new root objects, hence several rounds; the limit of 8 stops scripts
    // that create a new one each time.
    for (int guard = 0; guard < 8 && !objects.empty(); ++guard) {
        std::vector<Ref<SceneObject>> roots;
        for (auto& scene : scenes) {
            for (SceneObject* r : scene.roots) roots.emplace_back(r);
        }
        for (auto& ref : roots) {
            if (SceneObject* o = ref.Get()) DestroyObjectNow(*o);
        }
    }
    // Anything left (made by OnDestroy on its way out) goes without callbacks.
    while (!objects.empty()) {
        SceneObject& o = *objects.back();
        o.dying_ = true;
        RemoveRoot(o);
        Free(o);
    }
    destroyQueue_.clear();
    CompactUpdateList();
}

// Targets are gathered before `fn` first runs, so it may change the hierarchy freely. Disabled
// components are included, as long as they are awake on an active object.
void World::ForEachAwakeActive(const std::function<void(Component&)>& fn) {
    std::vector<Ref<Component>> targets;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        if (!o.activeInHierarchy_ || o.dying_) return;
        for (auto& c : o.components_) {
            if (c->awake_ && !c->dying_ && !IsTransform(*c)) targets.emplace_back(c.get());
        }
        for (Transform* child : o.transform_->children_) self(self, *child->owner_);
    };
    for (auto& scene : scenes) {
        for (SceneObject* r : scene.roots) visit(visit, *r);
    }
    for (auto& ref : targets) {
        if (Component* c = ref.Get()) SafeCall([&] { fn(*c); });
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

SceneData* World::FindScene(int handle) {
    // Handle 0 means no scene.
    if (handle == 0) return nullptr;
    for (auto& s : scenes) {
        if (s.handle == handle) return &s;
    }
    return nullptr;
}

int World::CreateSceneData(std::string name, int buildIndex) {
    SceneData data;
    data.handle = nextSceneHandle++;
    data.name = std::move(name);
    data.buildIndex = buildIndex;
    scenes.push_back(std::move(data));
    return scenes.back().handle;
}

// Picks the scene being built first, then the active one. If neither will do, an "Untitled" scene
// is created and made active, so a new object has a scene even before the first load.
int World::SceneForNewObject() {
    if (buildTarget != 0 && FindScene(buildTarget) != nullptr) return buildTarget;
    SceneData* active = FindScene(activeScene);
    if (active != nullptr && !active->survivors) return activeScene;
    activeScene = CreateSceneData("Untitled", -1);
    return activeScene;
}

int World::SurvivorsScene() {
    for (auto& s : scenes) {
        if (s.survivors) return s.handle;
    }
    int h = CreateSceneData("DontDestroyOnLoad", -1);
    FindScene(h)->survivors = true;
    return h;
}

void World::AddRoot(SceneObject& o, int sceneHandle, int index) {
    o.sceneHandle_ = sceneHandle;
    SceneData* s = FindScene(sceneHandle);
    if (s == nullptr) return;
    // A negative index or one past the end appends: with three roots, 3 still inserts at the end
    // and 4 is appended.
    if (index < 0 || index > static_cast<int>(s->roots.size())) {
        s->roots.push_back(&o);
    } else {
        s->roots.insert(s->roots.begin() + index, &o);
    }
}

void World::RemoveRoot(SceneObject& o) {
    SceneData* s = FindScene(o.sceneHandle_);
    if (s == nullptr) return;
    std::erase(s->roots, &o);
}

// Changes the stored handle through the whole subtree but leaves the root lists alone; those are
// up to AddRoot and RemoveRoot.
void World::MoveToScene(SceneObject& o, int sceneHandle) {
    o.sceneHandle_ = sceneHandle;
    for (Transform* child : o.transform_->children_) MoveToScene(*child->owner_, sceneHandle);
}

void World::UnloadSceneNow(int handle) {
    SceneData* s = FindScene(handle);
    if (s == nullptr) return;
    std::vector<Ref<SceneObject>> roots;
    // Copied because DestroyObjectNow removes roots from the very list being read.
    for (SceneObject* r : s->roots) roots.emplace_back(r);
    for (auto& ref : roots) {
        if (SceneObject* o = ref.Get()) DestroyObjectNow(*o);
    }
    // The scene is still listed at this point, so handlers can look it up by its handle.
    sceneUnloaded.Invoke(Scene(handle));
    // Objects made by OnDestroy into the dying scene go too.
    if ((s = FindScene(handle)) != nullptr) {
        while (!s->roots.empty()) {
            DestroyObjectNow(*s->roots.back());
            s = FindScene(handle);
        }
    }
    std::erase_if(scenes, [&](const SceneData& d) { return d.handle == handle; });
    if (activeScene == handle) {
        // The first remaining scene other than the survivors' one becomes active; with none left
        // it stays 0, and SceneForNewObject or the next load sets it.
        activeScene = 0;
        for (auto& d : scenes) {
            if (!d.survivors) {
                activeScene = d.handle;
                break;
            }
        }
    }
}

void World::ProcessSceneLoads() {
    // The list is taken over first, so that a load requested while a scene is being built waits
    // for the next call.
    auto requests = std::move(loadRequests);
    loadRequests.clear();
    for (const auto& req : requests) LoadSceneNow(req.buildIndex, req.mode);
    // Asynchronous loads: each frame brings them closer; one that may activate loads now.
    auto pending = std::move(asyncLoads);
    asyncLoads.clear();
    for (auto& op : pending) {
        // An operation at 0 goes to 0.3, 0.6 and 0.9 in three calls and loads in the fourth if
        // activation is allowed; otherwise it waits at 0.9. The small addend keeps float rounding
        // from costing one more call.
        if (op->progress() + 1e-6f < 0.9f) {
            op->SetProgress(std::min(0.9f, op->progress() + 0.3f));
            asyncLoads.push_back(op);
        } else if (!op->allowSceneActivation()) {
            asyncLoads.push_back(op);
        } else {
            LoadSceneNow(op->buildIndex, op->mode);
            op->Complete();
        }
    }
}

void World::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
    const LoadRequest req{buildIndex, mode};
    if (req.buildIndex < 0 || req.buildIndex >= static_cast<int>(buildScenes.size())) return;
    if (req.mode == LoadSceneMode::Single) {
        std::vector<int> loaded;
        for (auto& s : scenes) {
            // Handles are collected first because UnloadSceneNow erases from `scenes`.
            if (!s.survivors) loaded.push_back(s.handle);
        }
        for (int h : loaded) UnloadSceneNow(h);
    }
    const BuildScene& build = buildScenes[static_cast<size_t>(req.buildIndex)];
    int handle = CreateSceneData(build.name, req.buildIndex);
    if (req.mode == LoadSceneMode::Single || FindScene(activeScene) == nullptr) activeScene = handle;
    auto builder = build.build;  // copy: the builder may add build scenes
    int previousTarget = buildTarget;
    buildTarget = handle;
    // Within the batch, objects are built without being woken, so Awake finds the scene complete.
    // `buildTarget` is restored only after EndBatch, which puts objects created by those Awake
    // calls into this scene too.
    BeginBatch();
    if (builder) SafeCall(builder);
    EndBatch();
    buildTarget = previousTarget;
    sceneLoaded.Invoke(Scene(handle), req.mode);
}

void World::Reset() {
    batchDepth_ = 0;
    wakeQueue_.clear();
    // Must come before `scenes` is cleared, as it finds the roots there. The queues are emptied
    // after it because its callbacks can still add to them.
    DestroyAll();
    RoutineRunner::Get().Reset();
    scenes.clear();
    buildScenes.clear();
    loadRequests.clear();
    asyncLoads.clear();
    activeScene = 0;
    buildTarget = 0;
    sceneLoaded.Clear();
    sceneUnloaded.Clear();
    LayerMask::ResetLayerNames();  // a package's layer names come with its scene description
    update_.clear();
    updateHoles_ = 0;
    startQueue_.clear();
    destroyQueue_.clear();
}

}  // namespace engine::detail

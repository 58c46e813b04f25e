/*
 * Carries out activation, component lookup and creation, messaging, scene-wide searches and
 * destruction requests for scene objects. Reads walk components_ or the scenes' root lists
 * directly, while changes of activation, membership or lifetime go through the World singleton.
 * The AddComponent overloads narrow a name to a TypeInfo, then to an instance, and end in Attach.
 * Name and tag searches share FindFirst and FindInTree; a path search walks the roots itself. An
 * object whose dying_ flag is set ignores activation and messages.
 */
#include "engine/SceneObject.h"

#include "engine/Debug.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

using detail::World;

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name) { return World::Get().CreateObject(std::move(name)); }

void SceneObject::SetActive(bool active) {
    // Repeating the current value does nothing, so World refreshes only on a real change.
    if (activeSelf_ == active || dying_) return;
    activeSelf_ = active;
    // RefreshActive receives only the object, so the new flag has to be stored before this call.
    World::Get().RefreshActive(*this);
}

Component* SceneObject::GetComponentAtIndex(int index) const {
    if (index < 0 || index >= componentCount()) return nullptr;
    return components_[static_cast<size_t>(index)].get();
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        // IsA also accepts derived types, so a base type yields the earliest match in component
        // order; asking for Component itself yields the Transform.
        if (c->GetType().IsA(type)) return c.get();
    }
    return nullptr;
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    return type != nullptr ? GetComponent(*type) : nullptr;
}

std::vector<Component*> SceneObject::GetComponents(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (const auto& c : components_) {
        if (c->GetType().IsA(type)) out.push_back(c.get());
    }
    return out;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* result = nullptr;
    // Ownership passes to World, and the pointer comes back through `result`, which stays null
    // unless World sets it.
    World::Get().Attach(*this, std::move(component), result);
    return result;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    // This test is what makes the static_cast to Component below valid, since Create returns a
    // more general object.
    if (!type.IsA(Component::StaticType())) {
        Debug::LogError("AddComponent: " + type.FullName() + " is not a component type");
        return nullptr;
    }
    auto made = type.Create();
    if (!made) {
        Debug::LogError("AddComponent: " + type.FullName() + " cannot be created");
        return nullptr;
    }
    std::unique_ptr<Component> component(static_cast<Component*>(made.release()));
    return Attach(std::move(component));
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (type == nullptr) {
        Debug::LogError("AddComponent: unknown type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AddComponent(*type);
}

bool SceneObject::SendMessage(std::string_view method, const std::string& arg) {
    bool delivered = false;
    if (activeInHierarchy_ && !dying_) {
        // A handler may add or destroy components, which would upset a loop over components_. The
        // loop runs over a snapshot of Refs instead: a component destroyed meanwhile reads as null
        // and is skipped, and one added meanwhile misses this message.
        std::vector<Ref<Component>> comps;
        for (auto& c : components_) comps.emplace_back(c.get());
        for (auto& ref : comps) {
            Component* c = ref.Get();
            if (c == nullptr) continue;
            const Component::MessageHandler* handler = c->FindMessageHandler(method);
            if (handler == nullptr) continue;
            // Set before the call, so having a handler counts as delivery whatever the handler
            // then does.
            delivered = true;
            auto call = *handler;  // copy: the handler may unregister itself
            detail::SafeCall([&] { call(arg); });
        }
    }
    if (!delivered) Debug::LogError("SendMessage " + std::string(method) + " has no receiver!");
    return delivered;
}

namespace {

// The first active object of the tree, depth first, that passes the test.
template <class Test>
SceneObject* FindInTree(SceneObject& o, const Test& test) {
    // An inactive object ends the search of its whole branch, because its descendants cannot be
    // active in the hierarchy either.
    if (!o.activeInHierarchy()) return nullptr;
    if (test(o)) return &o;
    Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        if (SceneObject* hit = FindInTree(t.GetChild(i)->sceneObject(), test)) return hit;
    }
    return nullptr;
}


}  // namespace

template <class Test>
SceneObject* SceneObject::FindFirst(const Test& test) {
    for (auto& scene : World::Get().scenes) {
        for (SceneObject* root : scene.roots) {
            if (root->dying_) continue;
            if (SceneObject* hit = FindInTree(*root, test)) return hit;
        }
    }
    return nullptr;
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    auto& w = World::Get();
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // "Canvas/Panel/Button" splits into root "Canvas" and rest "Panel/Button". "/Canvas" has
        // lost its leading slash by now, so no slash is found, the rest is empty and the root
        // itself is the target.
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (auto& scene : w.scenes) {
            for (SceneObject* root : scene.roots) {
                if (root->GetName() != rootName || root->dying_) continue;
                Transform* t = rest.empty() ? &root->transform() : root->transform().Find(rest);
                // Roots may share a name, so a missing or inactive target under one root lets the
                // search go on to the next.
                if (t != nullptr && t->sceneObject().activeInHierarchy()) return &t->sceneObject();
            }
        }
        return nullptr;
    }
    return FindFirst([nameOrPath](const SceneObject& o) { return o.GetName() == nameOrPath; });
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    return FindFirst([tag](const SceneObject& o) { return o.CompareTag(tag); });
}

std::vector<SceneObject*> SceneObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    // The test collects matches as a side effect and returns false each time, so FindFirst never
    // stops early and visits every active object.
    FindFirst([&out, tag](const SceneObject& o) {
        if (o.CompareTag(tag)) out.push_back(const_cast<SceneObject*>(&o));
        return false;
    });
    return out;
}

void SceneObject::DontDestroyOnLoad(Object* object) {
    if (object == nullptr || object->IsDestroyed()) return;
    SceneObject* o = dynamic_cast<SceneObject*>(object);
    if (o == nullptr) {
        if (auto* c = dynamic_cast<Component*>(object)) o = &c->sceneObject();
    }
    if (o == nullptr || o->dying_) return;
    if (o->transform().parent() != nullptr) {
        Debug::LogWarning("DontDestroyOnLoad only works for root objects: '" + o->GetName() + "'");
        return;
    }
    auto& w = World::Get();
    int survivors = w.SurvivorsScene();
    if (o->sceneHandle_ == survivors) return;
    // The object leaves its old root list before it moves and joins the survivors' list last, so
    // it is never listed as a root of two scenes.
    w.RemoveRoot(*o);
    w.MoveToScene(*o, survivors);
    w.AddRoot(*o, survivors);
}

void SceneObject::DestroyRequested(bool immediate) {
    auto& w = World::Get();
    // The immediate path destroys the object within this call; the other only files a request with
    // World.
    if (immediate) {
        w.DestroyObjectNow(*this);
    } else {
        w.RequestDestroy(*this);
    }
}

// Tying begin and end to the object's scope closes the batch on an early return or exception too.
ActivationBatch::ActivationBatch() { World::Get().BeginBatch(); }
ActivationBatch::~ActivationBatch() { World::Get().EndBatch(); }

}  // namespace engine

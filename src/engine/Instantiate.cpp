// Object::Instantiate: copies of live scene-object trees, components, prefabs and materials.
#include <string>

#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Prefab.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

namespace {

constexpr const char* kCloneSuffix = "(Clone)";

void CopyComponents(const SceneObject& from, SceneObject& to) {
    // The transform first: a derived one (a rect transform) replaces the copy's plain transform.
    const Transform& fromT = from.transform();
    if (&fromT.GetType() != &Transform::StaticType()) {
        if (fromT.CanCopy() && to.AddComponent(fromT.GetType()) != nullptr) {
            to.transform().CopyFrom(fromT);
        } else {
            Debug::LogError("Instantiate: the " + fromT.GetType().FullName() + " of '" + from.GetName() +
                            "' cannot be copied; the copy keeps a plain transform");
        }
    }
    for (int i = 1; i < from.componentCount(); ++i) {
        const Component* c = from.GetComponentAtIndex(i);
        if (c == nullptr || c->IsDestroyed()) continue;
        const TypeInfo& type = c->GetType();
        if (!c->CanCopy() || !type.CanCreate()) {
            Debug::LogError("Instantiate: " + type.FullName() + " on '" + from.GetName() + "' cannot be copied; skipped");
            continue;
        }
        Component* copy = to.AddComponent(type);  // logs why when it cannot
        if (copy == nullptr) continue;
        copy->CopyFrom(*c);
        copy->SetEnabled(c->enabled());
    }
}

SceneObject* CopyTree(const SceneObject& from, Transform* parent, bool isRoot) {
    SceneObject* obj = SceneObject::Create(isRoot ? from.GetName() + kCloneSuffix : from.GetName());
    // Deactivated before anything is attached, so an inactive copy's components do not wake.
    if (!from.activeSelf()) obj->SetActive(false);
    obj->SetLayer(from.layer());
    obj->SetTag(from.tag());
    CopyComponents(from, *obj);
    Transform& t = obj->transform();
    const Transform& ft = from.transform();
    // The root joins its parent only once the whole copy exists: the parent may lie inside the
    // tree being copied.
    if (!isRoot && parent != nullptr) t.SetParent(parent, false);
    for (int i = 0; i < ft.childCount(); ++i) {
        Transform* child = ft.GetChild(i);
        if (child != nullptr && !child->sceneObject().isDestroyPending()) CopyTree(child->sceneObject(), &t, false);
    }
    if (isRoot && parent != nullptr) t.SetParent(parent, false);
    if (isRoot && parent == nullptr) {
        t.SetLocalPosition(ft.position());
        t.SetLocalRotation(ft.rotation());
        t.SetLocalScale(ft.lossyScale());
    } else {
        t.SetLocalPosition(ft.localPosition());
        t.SetLocalRotation(ft.localRotation());
        t.SetLocalScale(ft.localScale());
    }
    return obj;
}

}  // namespace

Object* Object::Instantiate(const Object* original, Transform* parent) {
    if (original == nullptr || original->IsDestroyed()) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    if (parent != nullptr && parent->IsDestroyed()) parent = nullptr;
    if (auto* go = dynamic_cast<const SceneObject*>(original)) {
        ActivationBatch batch;  // every copied component has its fields before the first Awake
        return CopyTree(*go, parent, true);
    }
    if (auto* c = dynamic_cast<const Component*>(original)) {
        const SceneObject& owner = c->sceneObject();
        int index = 0;
        for (int i = 0; i < owner.componentCount(); ++i) {
            if (owner.GetComponentAtIndex(i) == c) index = i;
        }
        SceneObject* copy = nullptr;
        {
            ActivationBatch batch;
            copy = CopyTree(owner, parent, true);
        }
        // The component at the same place, or the copy's first of that type when some component
        // before it could not be copied.
        Component* same = copy->GetComponentAtIndex(index);
        if (same != nullptr && &same->GetType() == &c->GetType()) return same;
        return copy->GetComponent(c->GetType());
    }
    if (auto* prefab = dynamic_cast<const Prefab*>(original)) return prefab->Instantiate(parent);
    if (auto* material = dynamic_cast<const Material*>(original)) {
        auto copy = material->Copy();
        copy->SetName(material->GetName() + kCloneSuffix);
        return AssetStore::Add(std::move(copy)).Get();
    }
    Debug::LogError("Instantiate: a " + original->GetType().FullName() + " cannot be copied");
    return nullptr;
}

}  // namespace engine

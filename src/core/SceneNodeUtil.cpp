/*
 * Finds, attaches, resets, tags and destroys scene objects through their transforms. Most
 * operations pass their arguments through Require, which turns a null object into a
 * NullReferenceError naming the operation. The two name searches run inside FindLogged, which logs
 * such errors and returns null, whereas the other callers of Require let them escape. Objects with
 * a RectTransform get extra steps before destruction.
 */
#include "core/SceneNodeUtil.h"

#include <exception>
#include <stdexcept>

#include "core/CLogger.h"
#include "engine/RectTransform.h"
#include "lunex/Exceptions.h"
#include "middleware/tween/Tweens.h"

namespace Framework {

namespace {

// The reference returned is to the caller's own object; no ownership changes hands.
engine::SceneObject& Require(engine::SceneObject* go, const char* operation) {
    if (go == nullptr) throw lunex::NullReferenceError(std::string("SceneNodeUtil.") + operation + ": the object is null");
    return *go;
}

bool IsRect(const engine::SceneObject& go) { return go.transform().GetType().IsA(engine::RectTransform::StaticType()); }

// The error's full text: its kind and its message.
std::string FullText(const std::exception& e) {
    // Picks the label by dynamic type. A missing name in FindOffspring, for instance, is logged as
    // "ArgumentNullError: SceneNodeUtil.FindOffspring: the name is null".
    const char* kind = dynamic_cast<const lunex::NullReferenceError*>(&e) != nullptr ? "NullReferenceError"
                       : dynamic_cast<const std::invalid_argument*>(&e) != nullptr  ? "ArgumentNullError"
                                                                                      : "Error";
    return std::string(kind) + ": " + e.what();
}

// Runs the search at once, so callables that capture by reference are fine. A null result means
// either not found or failed; only the log tells them apart. The root is tested again in the
// handler because its being null may be the very error caught.
template <class Find>
engine::SceneObject* FindLogged(engine::SceneObject* root, const std::optional<std::string>& name, Find find) {
    try {
        return find();
    } catch (const std::exception& e) {
        const std::string shown = name.value_or("");
        if (root != nullptr) {
            CLogger::LogError("SceneNode FindChild Error:" + root->GetName() + "|" + shown + "@" + FullText(e));
        } else {
            CLogger::LogError("SceneNode FindChild root null:" + shown + "@" + FullText(e));
        }
        return nullptr;
    }
}

// Sets the object itself first and then descends, so the recursion is as deep as the hierarchy.
void SetLayerTree(engine::Transform& t, int layer) {
    t.sceneObject().SetLayer(layer);
    for (int i = 0; i < t.childCount(); ++i) SetLayerTree(*t.GetChild(i), layer);
}

void SetTagTree(engine::Transform& t, const std::string& tag) {
    t.sceneObject().SetTag(tag);
    for (int i = 0; i < t.childCount(); ++i) SetTagTree(*t.GetChild(i), tag);
}

}  // namespace

engine::Component* SceneNodeUtil::AddComponentOnce(engine::SceneObject* go, const engine::TypeInfo& type) {
    if (go == nullptr) return nullptr;
    // A component already present is returned as it is, so repeated calls do not add a second one.
    if (engine::Component* found = go->GetComponent(type)) return found;
    return go->AddComponent(type);
}

engine::SceneObject* SceneNodeUtil::FindChild(engine::SceneObject* root, const std::optional<std::string>& name) {
    // The explicit return type is needed because the lambda returns both &child and nullptr, which
    // would deduce to different types.
    return FindLogged(root, name, [&]() -> engine::SceneObject* {
        engine::Transform& t = Require(root, "FindChild").transform();
        for (int i = 0; i < t.childCount(); ++i) {
            engine::SceneObject& child = t.GetChild(i)->sceneObject();
            // Only direct children are compared, and the first match in child order wins. A
            // missing name matches nothing and raises no error, unlike in FindOffspring.
            if (name && child.GetName() == *name) return &child;
        }
        return nullptr;
    });
}

engine::SceneObject* SceneNodeUtil::FindOffspring(engine::SceneObject* root, const std::optional<std::string>& name) {
    return FindLogged(root, name, [&]() -> engine::SceneObject* {
        engine::Transform& t = Require(root, "FindOffspring").transform();
        if (!name) throw std::invalid_argument("SceneNodeUtil.FindOffspring: the name is null");
        engine::Transform* found = t.Find(*name);
        return found != nullptr ? &found->sceneObject() : nullptr;
    });
}

engine::Component* SceneNodeUtil::FindOffspringComponent(engine::SceneObject* root, const engine::TypeInfo& type,
                                                         const std::optional<std::string>& name) {
    // A null root or missing name has already been logged and turned into null by this call, so it
    // ends as a null component.
    engine::SceneObject* found = FindOffspring(root, name);
    return found != nullptr ? found->GetComponent(type) : nullptr;
}

engine::SceneObject* SceneNodeUtil::AddChildToParent(engine::SceneObject* parent, engine::SceneObject* child,
                                                     const std::optional<std::string>& childName) {
    engine::SceneObject& c = Require(child, "AddChildToParent");
    // Both objects are checked before anything changes, so a null parent leaves the child where it
    // was and keeps its name.
    c.transform().SetParent(&Require(parent, "AddChildToParent").transform(), false);
    if (childName) c.SetName(*childName);
    return &c;
}

engine::SceneObject* SceneNodeUtil::AddNewChildToParent(engine::SceneObject* parent, const std::optional<std::string>& childName) {
    // Checked before Create runs, so a null parent does not leave a newly created object behind
    // without a parent.
    Require(parent, "AddNewChildToParent");
    return AddChildToParent(parent, engine::SceneObject::Create(), childName);
}

void SceneNodeUtil::Reset(engine::SceneObject* go) {
    engine::Transform& t = Require(go, "Reset").transform();
    t.SetLocalPosition(engine::Vector3{0, 0, 0});
    t.SetLocalRotation(engine::Quaternion::Identity());
    t.SetLocalScale(engine::Vector3{1, 1, 1});
}

void SceneNodeUtil::ClearChildren(engine::SceneObject* go) {
    engine::SceneObject& g = Require(go, "ClearChildren");
    const bool rect = IsRect(g);
    engine::Transform& t = g.transform();
    // Counting down keeps the remaining indexes valid even if a child leaves the list while it is
    // being destroyed.
    for (int i = t.childCount() - 1; i >= 0; --i) {
        engine::SceneObject& child = t.GetChild(i)->sceneObject();
        if (rect) child.SetActive(false);
        engine::Object::Destroy(&child);
    }
    // Detaching comes last because the loop reaches the children through this transform.
    // Afterwards childCount no longer includes them, whenever their destruction takes effect.
    t.DetachChildren();
}

void SceneNodeUtil::Destroy(engine::Object* obj) {
    if (obj == nullptr || obj->IsDestroyed()) return;
    // The cast gives null for components and other objects that are not scene objects; those go
    // straight to the destroy call below.
    if (auto* go = dynamic_cast<engine::SceneObject*>(obj); go != nullptr && IsRect(*go)) {
        go->transform().SetParent(nullptr, false);
        go->SetActive(false);
    }
    engine::Object::Destroy(obj);
}

void SceneNodeUtil::SetLayerRecursively(engine::SceneObject* root, int layer) {
    // A null root is ignored here, while SetTagRecursively throws for it.
    if (root != nullptr) SetLayerTree(root->transform(), layer);
}

void SceneNodeUtil::SetTagRecursively(engine::SceneObject* root, const std::string& tag) {
    SetTagTree(Require(root, "SetTagRecursively").transform(), tag);
}

std::vector<engine::SceneObject*> SceneNodeUtil::GetChildren(engine::SceneObject* root) {
    engine::Transform& t = Require(root, "GetChildren").transform();
    // The list is a snapshot of non-owning pointers to direct children; later changes to the
    // hierarchy do not show up in it.
    std::vector<engine::SceneObject*> out;
    out.reserve(static_cast<std::size_t>(t.childCount()));
    for (int i = 0; i < t.childCount(); ++i) out.push_back(&t.GetChild(i)->sceneObject());
    return out;
}

void SceneNodeUtil::ClearAllTween(engine::SceneObject* go, bool complete) {
    engine::SceneObject& g = Require(go, "ClearAllTween");
    // The transform is the key handed to Kill, so tweens started on another target, such as a
    // child's transform, are not named by this call.
    mw::tween::Tweens::Kill(&g.transform(), complete);
}

}  // namespace Framework

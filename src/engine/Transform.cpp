/*
 * Keeps a tree of transforms and derives world values from it on demand. Only local values are
 * stored, so a world query walks up through parent_, and a world setter converts back through the
 * parent's current values. A link is held twice, as the child's parent_ and as an entry in the
 * parent's children_, and both sides must change together. SetParent keeps the links, the scene's
 * root list and the object's scene in step.
 */
#include "engine/Transform.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

using detail::World;

Transform::~Transform() = default;

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Walks down one path segment at a time and takes the first child with a matching name. It never
// backtracks: with two children named "a", "a/b" is looked up under the first one only.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;  // "a//b" and a trailing '/'
        const Transform* next = nullptr;
        for (Transform* child : at->children_) {
            if (child->sceneObject().GetName() == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr) return nullptr;
        at = next;
    }
    // An empty path, or one made of slashes alone, never leaves this transform and so finds
    // nothing.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

// Sets both sides of the link but does not undo an earlier one, so the child must already be out
// of its old parent's list. An index outside 0..childCount() appends.
void Transform::AttachChild(Transform& child, int index) {
    child.parent_ = this;
    if (index < 0 || index > childCount()) {
        children_.push_back(&child);
    } else {
        children_.insert(children_.begin() + index, &child);
    }
}

void Transform::DetachChild(Transform& child) {
    std::erase(children_, &child);
    child.parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    SceneObject& self = sceneObject();
    // A cycle would make every walk up the parents, such as root(), run forever.
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Debug::LogError("Cannot make '" + self.GetName() + "' a child of itself or of its own descendant");
        return;
    }
    if (parent != nullptr && (parent->sceneObject().dying_ || parent->sceneObject().IsDestroyed())) {
        Debug::LogError("Cannot move '" + self.GetName() + "' under a destroyed object");
        return;
    }
    // World values are computed through the parents, so they must be read before the links change.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    auto& w = World::Get();
    if (parent_ != nullptr) {
        parent_->DetachChild(*this);
    } else {
        w.RemoveRoot(self);
    }
    if (parent != nullptr) {
        parent->AttachChild(*this, -1);
        int scene = parent->sceneObject().sceneHandle_;
        if (scene != self.sceneHandle_) w.MoveToScene(self, scene);
    } else {
        // The object keeps its scene and becomes one of that scene's roots.
        w.AddRoot(self, self.sceneHandle_);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent_ != nullptr ? parent_->lossyScale() : Vector3::One();
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3. Where the
        // parent's scale is 0 no local value can restore the world one, so the world value itself
        // is stored.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    w.RefreshActive(self);
}

// Counts among the parent's children, or among the scene's roots when there is no parent; 0 when
// the scene is not found.
int Transform::GetSiblingIndex() const {
    if (parent_ != nullptr) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    SceneObject& self = sceneObject();
    if (auto* scene = World::Get().FindScene(self.sceneHandle_)) {
        auto it = std::find(scene->roots.begin(), scene->roots.end(), &self);
        return static_cast<int>(it - scene->roots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    // The item is removed first and the index is clamped to the shortened list, so it names the
    // final place: in [A, B, C], moving A to 2 gives [B, C, A].
    auto move = [index](auto& list, auto* item) {
        std::erase(list, item);
        int i = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + i, item);
    };
    if (parent_ != nullptr) {
        move(parent_->children_, this);
        return;
    }
    SceneObject& self = sceneObject();
    if (auto* scene = World::Get().FindScene(self.sceneHandle_)) move(scene->roots, &self);
}

// An index this large is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::DetachChildren() {
    // Iterates over a copy, because each SetParent erases the child from children_.
    auto children = children_;
    for (Transform* child : children) child->SetParent(nullptr, true);
}

Vector3 Transform::position() const {
    return parent_ != nullptr ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ != nullptr ? parent_->worldToLocalMatrix().MultiplyPoint3x4(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ != nullptr ? Quaternion::Normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    world = Quaternion::Normalize(world);
    // Undoes the parent's turn, so that rotation(), which puts the parent's rotation back in
    // front, returns `world`.
    localRotation_ = parent_ != nullptr ? Quaternion::Normalize(Quaternion::Inverse(parent_->rotation()) * world) : world;
}

Vector3 Transform::lossyScale() const {
    return parent_ != nullptr ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 translation, Space relativeTo) {
    // TransformDirection applies rotation only, so the object's scale does not change the distance
    // moved.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    const Quaternion turn = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(localRotation_ * turn);
    } else {
        SetRotation(turn * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    } else {
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the point, then adds the point back. Half a turn about the y axis
    // through (1, 0, 0) takes (3, 0, 0) to (-1, 0, 0): the offset (2, 0, 0) becomes (-2, 0, 0).
    SetPosition(point + turn * (position() - point));
    SetRotation(turn * rotation());
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }

namespace {
// Needs an array of exactly n numbers. On failure `out` may already be partly written, so it is to
// be used only after true.
bool ReadFloats(const nlohmann::json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

bool Transform::SetField(std::string_view name, const nlohmann::json& value) {
    float f[4];
    // The name and the shape must both match; a known name with a malformed value falls through to
    // Component::SetField at the end.
    if (name == "localPosition" && ReadFloats(value, f, 3)) {
        SetLocalPosition({f[0], f[1], f[2]});
        return true;
    }
    if (name == "localScale" && ReadFloats(value, f, 3)) {
        SetLocalScale({f[0], f[1], f[2]});
        return true;
    }
    if (name == "localEulerAngles" && ReadFloats(value, f, 3)) {
        SetLocalEulerAngles({f[0], f[1], f[2]});
        return true;
    }
    if (name == "localRotation" && ReadFloats(value, f, 4)) {
        SetLocalRotation({f[0], f[1], f[2], f[3]});
        return true;
    }
    if (name == "enabled") return false;  // a transform cannot be disabled
    return Component::SetField(name, value);
}

// Only a transform without an owner can be marked destroyed directly.
void Transform::DestroyRequested(bool /*immediate*/) {
    if (owner_ == nullptr) {
        MarkDestroyed();
        return;
    }
    World::Get().RequestDestroy(*this);  // refused with an error log
}

// Redirects every pointer to `old` held by its children and its parent. Replacing the entry in
// place keeps the sibling index. Root lists need no change, since they hold scene objects rather
// than transforms. `old` ends with no parent and no children.
void Transform::TakeOver(Transform& old) {
    parent_ = old.parent_;
    children_ = std::move(old.children_);
    old.children_.clear();
    for (Transform* child : children_) child->parent_ = this;
    if (parent_ != nullptr) {
        std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
    }
    old.parent_ = nullptr;
    localPosition_ = old.localPosition_;
    localRotation_ = old.localRotation_;
    localScale_ = old.localScale_;
}

}  // namespace engine

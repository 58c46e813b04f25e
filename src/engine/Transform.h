// Position, rotation and scale of a scene object, and its place in the hierarchy: a parent and
// children in sibling order. Local values are relative to the parent; world values are computed
// through the parents.
#pragma once

#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// The frame a move or turn is given in: the object's own axes or the world's.
enum class Space { World = 0, Self = 1 };

class Transform : public Component {
    KIV_TYPE(Transform, Component, "Engine.Transform")

    Transform() = default;
    ~Transform() override;

    // Hierarchy. SetParent(null) makes the object a root of its scene. With worldPositionStays the
    // world position, rotation and (as far as a scale can be) scale are kept; without it the
    // local values are. A parent in another scene moves the object (and its descendants) into that
    // scene; parenting under itself or a descendant is refused with an error log.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null when out of range.
    Transform* GetChild(int index) const;
    // The descendant at a '/'-separated relative path ("a/b/c"); a plain name looks at direct
    // children only; null when there is none.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself
    // Makes every child a root object (keeping world values).
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = Quaternion::Normalize(q); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { localRotation_ = Quaternion::Euler(deg); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    // World scale, approximated as the product of the local scales (exact without skew).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    // Moves by `translation`, given along the object's own axes (Self) or the world's.
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    // Turns by Euler angles in degrees (z, then x, then y), about the object's own axes (Self) or
    // the world's.
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    // Turns by `angle` degrees about `axis`, an axis of the object's own frame (Self) or of the
    // world's.
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    // Turns about a world axis through a world point: both the position and the rotation change.
    void RotateAround(Vector3 point, Vector3 axis, float angle);

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

    // "localPosition", "localScale" and "localEulerAngles" ([x, y, z]), "localRotation"
    // ([x, y, z, w]); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    // A transform cannot be disabled; SetEnabled on it does nothing.

protected:
    void DestroyRequested(bool immediate) override;

private:
    friend class SceneObject;
    friend class detail::World;

    // Takes over `old`'s place (parent, children, sibling index, local values) when a derived
    // transform replaces a plain one.
    void TakeOver(Transform& old);
    void AttachChild(Transform& child, int index);
    void DetachChild(Transform& child);

    Transform* parent_ = nullptr;        // non-owning: objects are owned by the world
    std::vector<Transform*> children_;  // sibling order
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
};

}  // namespace engine

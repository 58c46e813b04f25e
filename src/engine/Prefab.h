// A prefab: the template of a scene-object tree. Each node has a name, active flag, layer, tag,
// local transform, components (by registered type name, with field values as JSON) and
// children. Instantiate builds a live copy through the type registry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class SceneObject;
class Transform;

struct PrefabComponent {
    std::string type;  // "Framework.UIButton", or a simple name when it is unambiguous
    nlohmann::json fields = nlohmann::json::object();
};

struct PrefabNode {
    std::string name;
    bool active = true;
    int layer = 0;
    std::string tag = "Untagged";
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};
    std::vector<PrefabComponent> components;
    std::vector<PrefabNode> children;
};

class Prefab : public Object {
    KIV_TYPE(Prefab, Object, "Engine.Prefab")

    // Deeper trees are refused (they can only come from a damaged or hostile file).
    static constexpr int kMaxDepth = 128;

    Prefab() = default;
    Prefab(std::string name, PrefabNode root) : Object(std::move(name)), root_(std::move(root)) {}

    // From the prefab file, whose document is the root node:
    //   {"name": "Panel", "active": true, "layer": 5, "tag": "UI",
    //    "position": [0, 0, 0], "rotation": [0, 0, 0, 1] or "euler": [0, 90, 0], "scale": [1, 1, 1],
    //    "components": [{"type": "Framework.UIButton", "fields": {"interactable": true}}],
    //    "children": [ ...nodes... ]}
    // Everything but the name is optional; a field value {"path": "a/b"} names an object below the
    // component's own object (see SceneDescription). Null and `error` set for anything malformed.
    static std::unique_ptr<Prefab> FromJson(std::string name, std::string_view json, std::string* error);

    const PrefabNode& root() const { return root_; }

    // Builds the tree under `parent` (keeping the template's local values) or at the root of the
    // active scene, and returns its root object, named after the template's root with "(Clone)"
    // appended. Every component exists and has its fields before the first one wakes. An
    // unknown component type or field is reported (error / warning line) and skipped.
    SceneObject* Instantiate(Transform* parent = nullptr) const;

protected:
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    PrefabNode root_;
};

}  // namespace engine

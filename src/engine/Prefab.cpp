/*
 * Turns a JSON document into a tree of PrefabNode values and builds scene objects from that tree.
 * FromJson checks the document through the recursive ParseNode, so a malformed one yields no
 * prefab at all. Instantiate then runs Build, which creates an object, sets its transform, adds
 * its components and recurses into the children. Fields that name other objects by path are
 * collected on the way and resolved only once the tree stands. Component types and fields are
 * looked up at build time, so an unknown one costs only itself.
 */
#include "engine/Prefab.h"

#include <cmath>
#include <exception>

#include "engine/Debug.h"
#include "engine/ObjectPathFields.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

namespace {

// Reads exactly `count` numbers. On failure `out` may be partly written, so callers must give up
// on it.
bool Floats(const nlohmann::json& v, std::size_t count, float* out) {
    if (!v.is_array() || v.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!v[i].is_number()) return false;
        const double d = v[i].get<double>();
        // Float ends near 3.4e38, so this bound keeps the cast below from overflowing.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// Stops at the first problem and leaves `node` half filled; the caller must then drop it. Members
// that are absent keep the defaults of PrefabNode.
bool ParseNode(const nlohmann::json& j, int depth, PrefabNode& node, std::string& error) {
    // The root is depth 0, so depth 128 still passes and 129 is refused. This bounds the recursion
    // here and in Build, which walks the same tree.
    if (depth > Prefab::kMaxDepth) {
        error = "nested deeper than " + std::to_string(Prefab::kMaxDepth) + " levels";
        return false;
    }
    if (!j.is_object()) {
        error = "a node is not an object";
        return false;
    }
    auto n = j.find("name");
    if (n == j.end() || !n->is_string()) {
        error = "a node without a name";
        return false;
    }
    node.name = n->get<std::string>();
    const std::string at = "node '" + node.name + "': ";
    if (auto a = j.find("active"); a != j.end()) {
        // The assignment binds tighter than the comma, so this sets the message and returns false.
        if (!a->is_boolean()) return error = at + "\"active\" is not a boolean", false;
        node.active = a->get<bool>();
    }
    if (auto l = j.find("layer"); l != j.end()) {
        if (!l->is_number_integer() || l->get<long long>() < 0 || l->get<long long>() > 31) {
            return error = at + "\"layer\" must be 0 to 31", false;
        }
        node.layer = l->get<int>();
    }
    if (auto t = j.find("tag"); t != j.end()) {
        if (!t->is_string()) return error = at + "\"tag\" is not a string", false;
        node.tag = t->get<std::string>();
    }
    if (auto p = j.find("position"); p != j.end()) {
        float v[3];
        if (!Floats(*p, 3, v)) return error = at + "\"position\" needs 3 numbers", false;
        node.localPosition = {v[0], v[1], v[2]};
    }
    const auto rot = j.find("rotation");
    const auto euler = j.find("euler");
    // Both would write localRotation, so the file must choose one; with neither, the node's
    // default stays.
    if (rot != j.end() && euler != j.end()) return error = at + "both \"rotation\" and \"euler\" given", false;
    if (rot != j.end()) {
        float v[4];
        if (!Floats(*rot, 4, v)) return error = at + "\"rotation\" needs 4 numbers (x, y, z, w)", false;
        // A quaternion of zero length has no direction to normalize.
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return error = at + "\"rotation\" is all zero", false;
        node.localRotation = Quaternion::Normalize({v[0], v[1], v[2], v[3]});
    }
    if (euler != j.end()) {
        float v[3];
        if (!Floats(*euler, 3, v)) return error = at + "\"euler\" needs 3 numbers", false;
        node.localRotation = Quaternion::Euler(v[0], v[1], v[2]);
    }
    if (auto s = j.find("scale"); s != j.end()) {
        float v[3];
        if (!Floats(*s, 3, v)) return error = at + "\"scale\" needs 3 numbers", false;
        node.localScale = {v[0], v[1], v[2]};
    }
    if (auto cs = j.find("components"); cs != j.end()) {
        if (!cs->is_array()) return error = at + "\"components\" is not a list", false;
        for (const auto& c : *cs) {
            if (!c.is_object()) return error = at + "a component is not an object", false;
            auto type = c.find("type");
            if (type == c.end() || !type->is_string() || type->get<std::string>().empty()) {
                return error = at + "a component without a type", false;
            }
            // Without "fields" the component keeps its default empty object, so AddComponents
            // simply loops over nothing.
            PrefabComponent comp{type->get<std::string>()};
            if (auto f = c.find("fields"); f != c.end()) {
                if (!f->is_object()) return error = at + "fields of '" + comp.type + "' are not an object", false;
                comp.fields = *f;
            }
            node.components.push_back(std::move(comp));
        }
    }
    if (auto ch = j.find("children"); ch != j.end()) {
        if (!ch->is_array()) return error = at + "\"children\" is not a list", false;
        for (const auto& c : *ch) {
            PrefabNode child;
            if (!ParseNode(c, depth + 1, child, error)) return false;
            node.children.push_back(std::move(child));
        }
    }
    return true;
}

// Adds the node's components in file order. A failure is logged and skips just that component or
// field, so the rest of the tree is still built.
void AddComponents(SceneObject& obj, const PrefabNode& node, const std::string& prefabName, ObjectPathFields& paths) {
    for (const auto& desc : node.components) {
        const TypeInfo* type = TypeRegistry::Instance().Find(desc.type);
        if (type == nullptr) {
            Debug::LogError("prefab '" + prefabName + "': unknown component type '" + desc.type + "' on '" +
                                  node.name + "'");
            continue;
        }
        Component* comp = nullptr;
        // The object already has its plain Transform: its fields go there.
        if (type == &Transform::StaticType()) {
            comp = &obj.transform();
        } else {
            comp = obj.AddComponent(*type);  // logs why when it cannot
        }
        if (comp == nullptr) continue;
        for (const auto& [field, value] : desc.fields.items()) {
            // A path may point to a child that Build has not created yet, so the field is noted
            // for Resolve instead of being set now.
            if (ObjectPathFields::IsPath(value)) {
                paths.Add(*comp, field, value["path"].get<std::string>(), "prefab '" + prefabName + "'");
                continue;
            }
            bool set = false;
            try {
                set = comp->SetField(field, value);
            } catch (const std::exception& e) {
                // A value of an unexpected shape must not leave half a tree behind.
                Debug::LogError("prefab '" + prefabName + "': '" + desc.type + "' on '" + node.name + "' field '" +
                                field + "': " + e.what());
                continue;
            }
            if (!set) {
                Debug::LogWarning("prefab '" + prefabName + "': '" + desc.type + "' on '" + node.name +
                                        "' has no field '" + field + "' taking that value");
            }
        }
    }
}

// Creates the object before its children and returns it; the recursive calls ignore that result
// because SetParent has already attached the child.
SceneObject* Build(const PrefabNode& node, Transform* parent, const std::string& prefabName, bool isRoot,
                   ObjectPathFields& paths) {
    SceneObject* obj = SceneObject::Create(isRoot ? node.name + "(Clone)" : node.name);
    // Deactivate before anything is attached, so an inactive node's components do not wake.
    if (!node.active) obj->SetActive(false);
    // With false the local values are kept as they are instead of being adjusted to hold the world
    // position.
    if (parent != nullptr) obj->transform().SetParent(parent, false);
    obj->SetLayer(node.layer);
    obj->SetTag(node.tag);
    // Before the components: a Transform-derived one keeps these values when it replaces the
    // plain transform, and transform fields given as component fields override them.
    obj->transform().SetLocalPosition(node.localPosition);
    obj->transform().SetLocalRotation(node.localRotation);
    obj->transform().SetLocalScale(node.localScale);
    AddComponents(*obj, node, prefabName, paths);
    // Fetched after AddComponents, because a derived transform may have replaced the earlier one
    // and the children must hang from the current one.
    Transform& t = obj->transform();
    for (const auto& child : node.children) Build(child, &t, prefabName, false, paths);
    return obj;
}

}  // namespace

std::unique_ptr<Prefab> Prefab::FromJson(std::string name, std::string_view json, std::string* error) {
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    std::string err;
    PrefabNode root;
    if (doc.is_discarded()) {
        err = "not valid JSON";
    } else if (ParseNode(doc, 0, root, err)) {
        return std::make_unique<Prefab>(std::move(name), std::move(root));
    }
    // `name` is moved from only on the successful path, which has already returned, so it is still
    // intact here.
    if (error != nullptr) *error = "prefab '" + name + "': " + err;
    return nullptr;
}

SceneObject* Prefab::Instantiate(Transform* parent) const {
    ActivationBatch batch;  // every component gets its fields before the first Awake
    ObjectPathFields paths;
    SceneObject* built = Build(root_, parent, GetName(), true, paths);
    // Must run after Build, when the named objects exist, and while `batch` is alive, so that path
    // fields are also in place before the first Awake. The batch ends when this function returns.
    paths.Resolve();
    return built;
}

}  // namespace engine

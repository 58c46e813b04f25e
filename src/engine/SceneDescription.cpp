/*
 * Turns JSON into scene objects in two passes: CheckObject tests the shape of the whole tree, then
 * Build creates it and reads the values without testing their types again. AddBuildScenes checks a
 * document and registers one closure per scene, which builds the objects when it is called;
 * Instantiate builds a single tree at once and expects an object that Validate has accepted.
 * Fields that name other objects are gathered in ObjectPathFields during Build and resolved when
 * the trees are complete.
 */
#include "engine/SceneDescription.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/ObjectPathFields.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

using nlohmann::json;

namespace {

// Returns false so that callers can report and leave in one statement; with a null `error` only
// the reason is lost.
bool Fail(std::string* error, const std::string& where, const std::string& what) {
    if (error != nullptr) *error = where + ": " + what;
    return false;
}

bool IsVector3(const json& v) {
    if (!v.is_array() || v.size() != 3) return false;
    for (const auto& e : v) {
        if (!e.is_number()) return false;
    }
    return true;
}

Vector3 ToVector3(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// Stops at the first problem and tells its place by extending `where` on the way down, as in
// "scenes[0].objects[2].children[1].components[0]". Keys it does not know are accepted. A key that
// Build starts to read needs a check here too: get<>() throws on a wrong type, and [] on a const
// object requires the key to exist.
bool CheckObject(const json& o, const std::string& where, std::string* error) {
    if (!o.is_object()) return Fail(error, where, "an object must be a JSON object");
    if (!o.contains("name") || !o["name"].is_string()) return Fail(error, where, "\"name\" must be a string");
    if (o.contains("active") && !o["active"].is_boolean()) return Fail(error, where, "\"active\" must be true or false");
    // A whole number written as 3.0 is parsed as a float and refused here.
    if (o.contains("layer") && !o["layer"].is_number_integer()) return Fail(error, where, "\"layer\" must be an integer");
    if (o.contains("tag") && !o["tag"].is_string()) return Fail(error, where, "\"tag\" must be a string");
    for (const char* key : {"localPosition", "localEulerAngles", "localScale"}) {
        if (o.contains(key) && !IsVector3(o[key])) {
            return Fail(error, where, std::string("\"") + key + "\" must be an array of three numbers");
        }
    }
    if (o.contains("components")) {
        const json& comps = o["components"];
        if (!comps.is_array()) return Fail(error, where, "\"components\" must be an array");
        for (size_t i = 0; i < comps.size(); ++i) {
            const json& c = comps[i];
            std::string at = where + ".components[" + std::to_string(i) + "]";
            if (!c.is_object()) return Fail(error, at, "a component must be a JSON object");
            if (!c.contains("type") || !c["type"].is_string()) return Fail(error, at, "\"type\" must be a string");
            if (c.contains("enabled") && !c["enabled"].is_boolean()) return Fail(error, at, "\"enabled\" must be true or false");
            if (c.contains("fields") && !c["fields"].is_object()) return Fail(error, at, "\"fields\" must be an object");
        }
    }
    if (o.contains("children")) {
        const json& children = o["children"];
        if (!children.is_array()) return Fail(error, where, "\"children\" must be an array");
        for (size_t i = 0; i < children.size(); ++i) {
            if (!CheckObject(children[i], where + ".children[" + std::to_string(i) + "]", error)) return false;
        }
    }
    return true;
}

SceneObject* Build(const json& o, Transform* parent, ObjectPathFields& paths) {
    SceneObject* obj = SceneObject::Create(o["name"].get<std::string>());
    Transform& t = obj->transform();
    if (parent != nullptr) t.SetParent(parent, false);
    if (o.contains("layer")) obj->SetLayer(o["layer"].get<int>());
    if (o.contains("tag")) obj->SetTag(o["tag"].get<std::string>());
    if (o.contains("localPosition")) t.SetLocalPosition(ToVector3(o["localPosition"]));
    if (o.contains("localEulerAngles")) t.SetLocalEulerAngles(ToVector3(o["localEulerAngles"]));
    if (o.contains("localScale")) t.SetLocalScale(ToVector3(o["localScale"]));
    if (o.contains("components")) {
        for (const json& c : o["components"]) {
            const std::string type = c["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::Instance().Find(type);
            // An unknown type costs only this component; the object, its other components and its
            // children are still built.
            if (info == nullptr) {
                Debug::LogError("Scene description: unknown component type '" + type + "' on '" + obj->GetName() + "'");
                continue;
            }
            Component* comp = obj->AddComponent(*info);
            if (comp == nullptr) continue;  // AddComponent logged why
            if (c.contains("enabled")) comp->SetEnabled(c["enabled"].get<bool>());
            if (c.contains("fields")) {
                for (const auto& [field, value] : c["fields"].items()) {
                    if (ObjectPathFields::IsPath(value)) {
                        // The path may lead to a child, and children are built further down, so
                        // the field has to wait for Resolve.
                        paths.Add(*comp, field, value["path"].get<std::string>(), "Scene description");
                        continue;
                    }
                    if (!comp->SetField(field, value)) {
                        Debug::LogWarning("Scene description: field '" + field + "' of " + info->FullName() + " on '" +
                                          obj->GetName() + "' was not set (unknown field or wrong kind of value)");
                    }
                }
            }
        }
    }
    if (o.contains("children")) {
        // The components may have replaced the transform (a rect transform does): ask again.
        for (const json& child : o["children"]) Build(child, &obj->transform(), paths);
    }
    // Last, so that children and components exist before anything wakes.
    if (o.contains("active")) obj->SetActive(o["active"].get<bool>());
    return obj;
}

}  // namespace

bool SceneDescription::Validate(const json& object, std::string* error) { return CheckObject(object, "object", error); }

SceneObject* SceneDescription::Instantiate(const json& object, Transform* parent) {
    // Declared first and so destroyed last: the batch is still open while the paths are resolved.
    ActivationBatch batch;
    ObjectPathFields paths;
    SceneObject* built = Build(object, parent, paths);
    paths.Resolve();
    return built;
}

bool SceneDescription::AddBuildScenes(const json& document, std::string* error) {
    if (!document.is_object() || !document.contains("scenes") || !document["scenes"].is_array()) {
        return Fail(error, "document", "\"scenes\" must be an array");
    }
    // An empty array is accepted and adds nothing.
    const json& scenes = document["scenes"];
    for (size_t i = 0; i < scenes.size(); ++i) {
        const json& s = scenes[i];
        std::string where = "scenes[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty()) {
            return Fail(error, where, "a scene needs a non-empty \"name\"");
        }
        if (s.contains("objects")) {
            if (!s["objects"].is_array()) return Fail(error, where, "\"objects\" must be an array");
            for (size_t j = 0; j < s["objects"].size(); ++j) {
                if (!CheckObject(s["objects"][j], where + ".objects[" + std::to_string(j) + "]", error)) return false;
            }
        }
    }
    // Starts only after the whole list has passed: an error in the third scene leaves the build
    // list as it was, instead of with the first two added.
    for (const json& s : scenes) {
        // The closure needs a copy of its own, since the document may be gone when the scene is
        // loaded. The shared_ptr lets copies of the std::function share one tree, and Build only
        // reads it, so the same scene can be built more than once.
        auto objects = std::make_shared<json>(s.contains("objects") ? s["objects"] : json::array());
        SceneManager::AddBuildScene(s["name"].get<std::string>(), [objects] {
            // One collection serves all roots of the scene and is resolved after the last of them
            // is built.
            ObjectPathFields paths;
            for (const json& o : *objects) Build(o, nullptr, paths);
            paths.Resolve();
        });
    }
    return true;
}

bool SceneDescription::AddBuildScenesFromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path, "cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value rather than a throw.
    json doc = json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded()) return Fail(error, path, "is not valid JSON");
    // Collects the inner reason so that the path can go before it, as in: scenes.json:
    // scenes[1].objects[0]: "tag" must be a string.
    std::string why;
    if (!AddBuildScenes(doc, &why)) return Fail(error, path, why);
    return true;
}

}  // namespace engine

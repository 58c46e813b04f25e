// Scene descriptions: the JSON file in which a package lists its build scenes and their objects.
//
//   { "scenes": [
//       { "name": "Start",
//         "objects": [
//           { "name": "Start", "active": true, "layer": 0, "tag": "Untagged",
//             "localPosition": [0, 0, 0], "localEulerAngles": [0, 0, 0], "localScale": [1, 1, 1],
//             "components": [ { "type": "Demo.Heartbeat", "enabled": true,
//                               "fields": { "interval": 1.0 } } ],
//             "children": [ ... objects ... ] } ] } ] }
//
// Only "name" is required for scenes and objects, and "type" for components. Component types
// are looked up in the type registry by full (or unambiguous simple) name; fields are set with
// Component::SetField before any component of the scene wakes. A field written as
// {"path": "Viewport/Content"} names an object below the component's own object; it is set with
// Component::SetObjectField once the whole tree exists, still before anything wakes, and a path
// that leads nowhere is logged and skipped.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class SceneObject;
class Transform;

class SceneDescription {
public:
    // The file name inside a package folder.
    static constexpr const char* kFileName = "scenes.json";

    // Checks the whole document, then adds each scene to the build list in order. A malformed
    // document adds nothing and returns false with the reason in `error`.
    static bool AddBuildScenes(const nlohmann::json& document, std::string* error);
    static bool AddBuildScenesFromFile(const std::string& path, std::string* error);

    // Checks one object description (as in "objects"); false with the reason in `error`.
    static bool Validate(const nlohmann::json& object, std::string* error);
    // Builds one checked object tree under `parent` (null: a root of the scene being built or of
    // the active scene). Unknown component types and fields that cannot be set are logged and
    // skipped. Returns the new object.
    static SceneObject* Instantiate(const nlohmann::json& object, Transform* parent = nullptr);
};

}  // namespace engine

// Fields of scene and prefab components that name another object of the tree by a path relative
// to the component's own object: {"path": "Viewport/Content"}. The builders collect them while
// they build and resolve them once the tree is complete, before anything wakes; a path that names
// no object is logged and the field skipped. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"

namespace engine {

class ObjectPathFields {
public:
    // Whether a field value is an object path ({"path": "<text>"} and nothing else).
    static bool IsPath(const nlohmann::json& value);

    // Keeps a path field for Resolve; `where` names it in log lines ("scene 'Start'").
    void Add(Component& component, std::string field, std::string path, std::string where);
    // Sets every kept field on its component; each one that cannot be set is logged.
    void Resolve();

private:
    struct Pending {
        Ref<Component> component;
        std::string field, path, where;
    };
    std::vector<Pending> pending_;
};

}  // namespace engine

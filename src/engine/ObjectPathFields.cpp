/*
 * Holds back component fields that name another object by path. Add queues them while a tree is
 * built; Resolve then looks each path up from the component's own transform and passes the object
 * found to SetObjectField. Resolving too early loses a field, because an entry is tried only once.
 */
#include "engine/ObjectPathFields.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine {

bool ObjectPathFields::IsPath(const nlohmann::json& value) {
    return value.is_object() && value.size() == 1 && value.contains("path") && value["path"].is_string();
}

void ObjectPathFields::Add(Component& component, std::string field, std::string path, std::string where) {
    pending_.push_back({Ref<Component>(&component), std::move(field), std::move(path), std::move(where)});
}

void ObjectPathFields::Resolve() {
    // The list is taken over first, so an Add made while fields are being set joins a fresh list
    // and cannot invalidate this loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (const Pending& p : pending) {
        Component* c = p.component.Get();
        // A component destroyed since Add is dropped without a log line.
        if (c == nullptr) continue;
        const std::string owner = c->sceneObject().GetName();
        Transform* target = c->transform().Find(p.path);
        if (target == nullptr) {
            Debug::LogError(p.where + ": field '" + p.field + "' of " + c->GetType().FullName() + " on '" + owner +
                            "' names the path '" + p.path + "', which leads to no object; the field is skipped");
            continue;
        }
        if (!c->SetObjectField(p.field, target->sceneObject())) {
            Debug::LogWarning(p.where + ": field '" + p.field + "' of " + c->GetType().FullName() + " on '" + owner +
                              "' was not set (unknown field or an object of the wrong kind at '" + p.path + "')");
        }
    }
}

}  // namespace engine

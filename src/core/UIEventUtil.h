// The path text of a scene object, and the error line of a component destroyed while script
// handlers are still bound to it. Not visible to scripts. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/SceneObject.h"
#include "engine/Type.h"

namespace Framework {

class UIEventUtil : public engine::Typed {
    KIV_TYPE(UIEventUtil, engine::Typed, "Framework.UIEventUtil")

    // The names from the root down to go, joined by '/' ("Canvas/Panel/Button"); "" for null.
    static std::string GetGOPath(const engine::SceneObject* go);
    // While the application runs: logs "{prefix}    {path}    Need lua Exec Unbind" as an error.
    // Before start-up and after quit it logs nothing, so objects torn down at shutdown stay silent.
    static void LogErrorGOPath(std::string_view prefix, const engine::SceneObject* go);
};

}  // namespace Framework

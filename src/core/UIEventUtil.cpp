#include "core/UIEventUtil.h"

#include "core/CLogger.h"
#include "engine/Transform.h"
// Only the running flag is read; it is an inline variable, so no link to the start-up library.
#include "startup/GameDevice.h"

namespace Framework {

std::string UIEventUtil::GetGOPath(const engine::SceneObject* go) {
    if (go == nullptr) return {};
    std::string path = go->GetName();
    for (const engine::Transform* t = go->transform().parent(); t != nullptr; t = t->parent()) {
        path = t->sceneObject().GetName() + "/" + path;
    }
    return path;
}

void UIEventUtil::LogErrorGOPath(std::string_view prefix, const engine::SceneObject* go) {
    if (!GameDevice::isRunning) return;
    CLogger::LogError(std::string(prefix) + "    " + GetGOPath(go) + "    Need lua Exec Unbind");
}

}  // namespace Framework

// The static hub through which the activity module's inner classes (cache, loaders, panels,
// connections, log) reach its facade. The facade installs every callback once at start-up
// (Tessaly::InitDelegate); a forwarder used before its callback is installed is misuse of the module
// and throws. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"

namespace com::quorrel::tessaly {

// The player's record and the remote configuration; defined with their own parts of the module.
class UserData;
class RemoteConfig;

class DelegateAggregator {
public:
    DelegateAggregator() = delete;

    using ReportDelegate = std::function<void(const std::string& content, int id, int type)>;
    using GetUserDataDelegate = std::function<std::shared_ptr<UserData>()>;
    using GetRemoteConfigDelegate = std::function<std::shared_ptr<RemoteConfig>()>;
    using GetSceneNodeDelegate = std::function<engine::SceneObject*()>;
    using GetPanelRootDelegate = std::function<engine::SceneObject*()>;
    using ApplyPanelTextureDelegate = std::function<bool(engine::SceneObject* go, engine::Texture2D* texture)>;
    using GetUIMaterialListDelegate = std::function<std::vector<engine::Ref<engine::Material>>(engine::SceneObject* go)>;
    using ExecuteLuaCallbackDelegate = std::function<void(std::uint32_t callId, const std::string& message)>;

    static void SetReportDelegate(ReportDelegate d);
    static void SetGetUserDataDelegate(GetUserDataDelegate d);
    static void SetGetRemoteConfigDelegate(GetRemoteConfigDelegate d);
    static void SetGetSceneNodeDelegate(GetSceneNodeDelegate d);
    static void SetGetPanelRootDelegate(GetPanelRootDelegate d);
    static void SetApplyPanelTextureDelegate(ApplyPanelTextureDelegate d);
    static void SetGetUIMaterialListDelegate(GetUIMaterialListDelegate d);
    static void SetExecuteLuaCallbackDelegate(ExecuteLuaCallbackDelegate d);

    static void Report(const std::string& content, int id, int type);
    static void ReportError(const std::string& error, int id) { Report(error, id, 0); }
    static std::shared_ptr<UserData> GetUserData();
    static std::shared_ptr<RemoteConfig> GetRemoteConfig();
    static engine::SceneObject* GetSceneNode();
    static engine::SceneObject* GetPanelRoot();
    static bool ApplyPanelTexture(engine::SceneObject* go, engine::Texture2D* texture);
    static std::vector<engine::Ref<engine::Material>> GetUIMaterialList(engine::SceneObject* go);
    static void ExecuteLuaCallback(std::uint32_t callId, const std::string& message);

    // Tests: every callback removed again.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly

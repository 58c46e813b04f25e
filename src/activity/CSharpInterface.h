// What the activity module's own scripts reach of the module (registered for them as
// com.quorrel.tessaly.CSharpInterface), and the two ways into those scripts: answers to their
// asynchronous calls, by call id, through "Common.ExecuteCallback", and commands from the game
// through "Common.CommandFromGame". Both ways drop what they get while no module state runs.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/AssetPool.h"
#include "activity/ModuleJson.h"
#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Type.h"
#include "lunex/StringDictionary.h"

namespace com::quorrel::tessaly {

class RemoteConfig;
class UserData;

class CSharpInterface : public engine::Typed {
    KIV_TYPE(CSharpInterface, engine::Typed, "com.quorrel.tessaly.CSharpInterface")
public:
    CSharpInterface() = default;

    // --- Into the module's scripts.
    // Hands an answer to "Common.ExecuteCallback" (call id, text); dropped while no script state
    // runs (the debug log shows it). A failure is logged and reported.
    static void ExecuteLuaCallback(std::uint32_t callId, const std::string& jsonStr);
    // The object written as JSON (keys in their order), then as above.
    static void ExecuteLuaCallback(std::uint32_t callId, const Json& result);
    // Hands a command to "Common.CommandFromGame"; dropped while no script state runs. A failure
    // is logged and reported.
    static void GameCallLua(const std::string& jsonStr);

    // The answers of the asynchronous calls.
    // {"Resp": text or null, "RetCode": "0", or "-1" for an empty or missing response}
    static void OnLoadWww(const std::optional<std::string>& response, std::uint32_t callId);
    // {"PanelName", "RetCode": the code as text}
    static void OnCreatePanel(const std::string& panelName, std::int32_t code, std::uint32_t callId);
    // {"PanelName", "Url", "RetCode": the code as text}
    static void OnShowImage(const std::string& panelName, const std::string& url, std::int32_t code,
                            std::uint32_t callId);
    // {"Type": the object's type name or "", "Url", "RetCode": the number 0, or 1 for no object}
    static void OnLoadAsset(const engine::Object* asset, const std::string& url, std::uint32_t callId);
    // The text itself.
    static void OnLoadText(const std::string& text, std::uint32_t callId);

    // --- Time, engine resources and scene objects.
    static std::uint64_t NowMilliseconds();
    static void UnloadAssets(engine::Object* asset);
    static void UnloadUnusedAssets();
    // A new copy of the scene-object template at that built-in resource path; none without one.
    static engine::SceneObject* LoadSceneNodeByResources(const std::string& path);
    static engine::SceneObject* CloneAndAddToParent(engine::SceneObject* source, const std::string& name,
                                                    engine::SceneObject* parent);
    // Attaches the child under the parent with a zero local placement; a missing child or parent
    // is an error line and nothing moves.
    static void SetParent(engine::SceneObject* child, engine::SceneObject* parent);

    // --- Facade, settings and user data.
    static bool IsDebug();
    static bool IsIOSPlatform();
    static std::string GetPlatformDescription();
    static std::string GetSDKVersion();
    static bool PauseDownloading();
    static void SetPauseDownloading(bool v);
    static bool PauseSocketSending();
    static void SetPauseSocketSending(bool v);
    static std::shared_ptr<UserData> GetUserData();
    static void RefreshUserDataTokens();
    static std::shared_ptr<RemoteConfig> GetRemoteConfig();
    // Off without a configuration.
    static bool GetTotalSwitch();
    static bool GetFunctionSwitch(const std::string& functionName);

    // --- Game services.
    static void PlaySound(const std::string& id);
    static void ShowItemIcon(engine::Image* image, std::uint32_t itemId);
    static void ShowItemTips(const std::string& path, std::uint32_t itemId);
    static engine::SceneObject* GetItemSceneNode(const std::string& itemDesc);
    static std::shared_ptr<lunex::StringDictionary> GetCurrency();
    static void Jump(const std::string& type, const std::string& content);
    static void LuaCallGame(const std::string& jsonStr);

    // --- Reports.
    static void Report(const std::string& content, std::int32_t id, std::int32_t type);
    static void ReportError(const std::string& error, std::int32_t id);
    static void ReportLuaError(const std::string& error);

    // --- Connections.
    // On the broker connection as a pull (packet type 1, module 10); its answer comes back under
    // the call id. Nothing without a broker connection.
    static void CallBroker(std::uint32_t callId, const std::string& jsonStr, std::int32_t commandId);
    static void CallObel(const std::string& jsonStr, std::int32_t commandId);
    // "" without a broker connection.
    static std::string GetFirstPushMessage();

    // --- Cookies.
    static bool WriteCookie(const std::string& fileName, const std::string& content);
    // "" for a missing cookie.
    static std::string ReadCookie(const std::string& fileName);

    // --- Cache and assets. The loads answer under their call id; a URL that cannot be loaded is
    // answered as nothing loaded (an empty text for LoadText).
    static void CacheImage(const std::string& url);
    static void CacheAsset(const std::string& url);
    static bool IsImageCached(const std::string& url);
    static bool IsAssetCached(const std::string& url);
    static void DeleteCacheAsset(const std::string& url);
    // The pooled object (or text) of the URL, counting a reference on a strong entry; none when
    // nothing is pooled.
    static std::optional<AssetPool::Value> GetAsset(const std::string& url);
    static void ReleaseAsset(const std::string& url);
    static void ForceDeleteZeroReferenceAsset();
    static void ForceDeleteZeroReferenceTexture(const std::string& url);
    static void LoadText(const std::string& url, std::uint32_t callId);
    static void LoadAssetBundle(const std::string& url, std::uint32_t callId);
    static void LoadSceneNode(const std::string& url, bool isCacheInMemory, std::uint32_t callId);
    static void LoadImage(const std::string& url, bool isCacheInMemory, std::uint32_t callId);
    static void LoadWww(const std::string& url, const std::string& requestJson, bool isPost, std::uint32_t callId);
    static void LoadWwwWithBinaryData(const std::string& url, const std::string& requestJson,
                                      const std::vector<std::uint8_t>& binaryData, bool isPost, std::uint32_t callId);

    // --- Panels.
    static void CreatePanel(std::uint32_t callId, const std::string& panelName);
    static engine::SceneObject* GetPanel(const std::string& panelName);
    static void HidePanel(const std::string& panelName);
    static void HideAllPanel();
    static void DestroyPanel(const std::string& panelName);
    static void DestroyAllPanel();
    static void SetPanelParent(const std::string& panelName, engine::SceneObject* panelParent);
    static void ShowImage(const std::string& panelName, const std::string& url, engine::SceneObject* go,
                          bool isCacheInMemory, std::uint32_t callId);
    static void ShowPortrait(const std::string& panelName, const std::string& url, engine::SceneObject* go,
                             bool isCacheInMemory, std::uint32_t callId);
};

}  // namespace com::quorrel::tessaly

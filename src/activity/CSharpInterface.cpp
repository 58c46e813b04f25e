/*
 * Connects the module's scripts with its native side, in both directions. Calls from scripts are
 * passed on to the facade, the managers and the sockets; slow ones carry a call id. When such work
 * ends, an On... method packs the outcome and ExecuteLuaCallback hands it to the script function
 * "Common.ExecuteCallback" under the same id. The class keeps no state of its own here, and its
 * calls into scripts do nothing until LuaStateManager is initialized.
 */
#include "activity/CSharpInterface.h"

#include <exception>

#include "activity/AssetManager.h"
#include "activity/BrokerSocket.h"
#include "activity/CacheManager.h"
#include "activity/CookieHelper.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/ObelSocket.h"
#include "activity/PanelManager.h"
#include "activity/RemoteConfig.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "engine/AssetStore.h"
#include "engine/Prefab.h"
#include "engine/Resources.h"
#include "engine/Transform.h"

namespace com::quorrel::tessaly {

namespace {

Tessaly& Facade() { return Tessaly::Instance(); }

// A script's call on the broker: a pull of the module's scripts.
constexpr std::int32_t kBrokerCallType = 1;
constexpr std::int32_t kBrokerCallModule = 10;

// A script call into the module's state: its result let go of at once.
void CallScript(const std::string& function, const std::vector<lunex::Value>& args) {
    // The result has to be given back to LuaStateManager even though no caller here reads it.
    std::optional<lunex::Value> result = LuaStateManager::CallLuaFunction(function, args);
    LuaStateManager::Release(result);
}

// A pointer can be non-null and still name a destroyed engine object, so both tests are needed
// before using it.
bool Alive(const engine::Object* o) { return o != nullptr && !o->IsDestroyed(); }

}  // namespace

// The end of the path for the answers built below. Standard exceptions from the script stop here
// and are logged and reported, so they do not reach the loader or socket that delivered the
// result.
void CSharpInterface::ExecuteLuaCallback(std::uint32_t callId, const std::string& jsonStr) {
    try {
        if (TessalySettings::IsDebug) Logger::Log("回调Lua, callId " + std::to_string(callId) + ": \n" + jsonStr);
        if (!LuaStateManager::IsInitialized()) return;
        CallScript("Common.ExecuteCallback", {lunex::Value(callId), lunex::Value(jsonStr)});
    } catch (const std::exception& e) {
        const std::string message = "回调Lua出错了, jsonStr: " + jsonStr + " " + e.what();
        Logger::LogError(message);
        Facade().ReportError(message, ErrorCode::EXECUTE_LUA_CALLBACK_EXCEPTION);
    }
}

// For answers built as JSON. Text goes to the overload above unchanged, so a plain string is not
// quoted or wrapped.
void CSharpInterface::ExecuteLuaCallback(std::uint32_t callId, const Json& result) {
    ExecuteLuaCallback(callId, ModuleJson::Serialize(result));
}

// Messages from the game carry no call id and go to their own script function; failures are
// reported under a separate error code.
void CSharpInterface::GameCallLua(const std::string& jsonStr) {
    try {
        if (!LuaStateManager::IsInitialized()) return;
        CallScript("Common.CommandFromGame", {lunex::Value(jsonStr)});
    } catch (const std::exception& e) {
        const std::string message = "Lua执行游戏发送过来的消息失败, " + jsonStr + " " + e.what();
        Logger::LogError(message);
        Facade().ReportError(message, ErrorCode::GAME_2_TESSALY_EXCEPTION);
    }
}

// Missing and empty responses both give RetCode "-1", but "Resp" is null for the first and "" for
// the second. A response "ok" gives "0" with "Resp" set to "ok".
void CSharpInterface::OnLoadWww(const std::optional<std::string>& response, std::uint32_t callId) {
    Json result = Json::object();
    result["Resp"] = response ? Json(*response) : Json(nullptr);
    result["RetCode"] = response && !response->empty() ? "0" : "-1";
    ExecuteLuaCallback(callId, result);
}

// The code is sent as text, so a script receives "0" and not 0.
void CSharpInterface::OnCreatePanel(const std::string& panelName, std::int32_t code, std::uint32_t callId) {
    Json result = Json::object();
    result["PanelName"] = panelName;
    result["RetCode"] = std::to_string(code);
    ExecuteLuaCallback(callId, result);
}

void CSharpInterface::OnShowImage(const std::string& panelName, const std::string& url, std::int32_t code,
                                  std::uint32_t callId) {
    Json result = Json::object();
    result["PanelName"] = panelName;
    result["Url"] = url;
    result["RetCode"] = std::to_string(code);
    ExecuteLuaCallback(callId, result);
}

// RetCode is a number here, 0 for loaded and 1 for not, unlike the text codes of the panel and web
// answers. The script gets the type name and URL, not the object; for a null or destroyed asset
// the type is empty.
void CSharpInterface::OnLoadAsset(const engine::Object* asset, const std::string& url, std::uint32_t callId) {
    const bool loaded = Alive(asset);
    Json result = Json::object();
    result["Type"] = loaded ? asset->GetType().FullName() : std::string();
    result["Url"] = url;
    result["RetCode"] = loaded ? 0 : 1;
    ExecuteLuaCallback(callId, result);
}

// The text is passed as it is, without a JSON object around it, so this answer has no RetCode.
void CSharpInterface::OnLoadText(const std::string& text, std::uint32_t callId) { ExecuteLuaCallback(callId, text); }

std::uint64_t CSharpInterface::NowMilliseconds() { return TimeHelper::NowMilliseconds(); }

// Objects the asset store does not own are left untouched, as are null and already destroyed ones.
void CSharpInterface::UnloadAssets(engine::Object* asset) {
    if (Alive(asset) && engine::AssetStore::Owns(asset)) engine::AssetStore::Destroy(asset);
}

void CSharpInterface::UnloadUnusedAssets() { engine::Resources::UnloadUnusedAssets(); }

// A path without text returns null silently; a text that is no valid template also logs the
// parser's error. The template is freed on return, after the instance has been made from it.
engine::SceneObject* CSharpInterface::LoadSceneNodeByResources(const std::string& path) {
    const std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) return nullptr;
    std::string error;
    const std::unique_ptr<engine::Prefab> prefab = engine::Prefab::FromJson(path, *text, &error);
    if (!prefab) {
        Logger::LogError("节点模板无法读取: " + path + " " + error);
        return nullptr;
    }
    return prefab->Instantiate();
}

// The source is checked before cloning, the parent only in SetParent. With no live parent the copy
// is still made, named and returned, just not attached.
engine::SceneObject* CSharpInterface::CloneAndAddToParent(engine::SceneObject* source, const std::string& name,
                                                          engine::SceneObject* parent) {
    if (!Alive(source)) {
        Logger::LogError("源节点不存在");
        return nullptr;
    }
    auto* copy = static_cast<engine::SceneObject*>(engine::Object::Instantiate(source));
    copy->SetName(name);
    SetParent(copy, parent);
    return copy;
}

void CSharpInterface::SetParent(engine::SceneObject* child, engine::SceneObject* parent) {
    if (!Alive(child)) {
        Logger::LogError("源节点不存在");
        return;
    }
    if (!Alive(parent)) {
        Logger::LogError("父节点不存在");
        return;
    }
    engine::Transform& t = child->transform();
    t.SetParent(&parent->transform(), true);
    // Local values are relative to the parent, so they must be set after the parent changes. The
    // child ends at the parent's origin with scale 1 and no rotation, whatever its placement was
    // before.
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
    t.SetLocalRotation(engine::Quaternion::Identity());
}

bool CSharpInterface::IsDebug() { return Tessaly::IsDebug(); }
bool CSharpInterface::IsIOSPlatform() { return TessalySettings::IsIOSPlatform(); }
std::string CSharpInterface::GetPlatformDescription() { return TessalySettings::GetPlatformDescription(); }
std::string CSharpInterface::GetSDKVersion() { return Facade().GetUserData()->Get("sSdkVersion"); }
bool CSharpInterface::PauseDownloading() { return Tessaly::PauseDownloading(); }
void CSharpInterface::SetPauseDownloading(bool v) { Tessaly::SetPauseDownloading(v); }
bool CSharpInterface::PauseSocketSending() { return Tessaly::PauseSocketSending(); }
void CSharpInterface::SetPauseSocketSending(bool v) { Tessaly::SetPauseSocketSending(v); }
std::shared_ptr<UserData> CSharpInterface::GetUserData() { return Facade().GetUserData(); }
void CSharpInterface::RefreshUserDataTokens() { Facade().RefreshUserDataTokens(); }
std::shared_ptr<RemoteConfig> CSharpInterface::GetRemoteConfig() { return DelegateAggregator::GetRemoteConfig(); }

// Counts as off while there is no remote configuration yet, so a script can ask at any time
// without checking for one.
bool CSharpInterface::GetTotalSwitch() {
    const std::shared_ptr<RemoteConfig> config = GetRemoteConfig();
    return config && config->totalSwitch;
}

// Without a configuration each function reads as off, whatever its name.
bool CSharpInterface::GetFunctionSwitch(const std::string& functionName) {
    const std::shared_ptr<RemoteConfig> config = GetRemoteConfig();
    return config && config->GetFunctionSwitch(functionName);
}

void CSharpInterface::PlaySound(const std::string& id) { Facade().PlaySound(id); }
void CSharpInterface::ShowItemIcon(engine::Image* image, std::uint32_t itemId) { Facade().ShowItemIcon(image, itemId); }
void CSharpInterface::ShowItemTips(const std::string& path, std::uint32_t itemId) {
    Facade().ShowItemTips(path, itemId);
}
engine::SceneObject* CSharpInterface::GetItemSceneNode(const std::string& itemDesc) {
    return Facade().GetItemSceneNode(itemDesc);
}
std::shared_ptr<lunex::StringDictionary> CSharpInterface::GetCurrency() { return Facade().GetCurrency(); }
void CSharpInterface::Jump(const std::string& type, const std::string& content) { Facade().Jump(type, content); }
void CSharpInterface::LuaCallGame(const std::string& jsonStr) { Facade().CallGame(jsonStr); }

void CSharpInterface::Report(const std::string& content, std::int32_t id, std::int32_t type) {
    Facade().Report(content, id, type);
}
void CSharpInterface::ReportError(const std::string& error, std::int32_t id) { Facade().ReportError(error, id); }
void CSharpInterface::ReportLuaError(const std::string& error) { LuaStateManager::ReportLuaError(error); }

// The answer comes back through BrokerSocket as a frame with the same call id, and reaches the
// script for commands 9000, 9001 and 9002. With no broker connection the call is only logged and
// no callback is made from here.
void CSharpInterface::CallBroker(std::uint32_t callId, const std::string& jsonStr, std::int32_t commandId) {
    if (BrokerSocket* broker = Facade().GetBrokerSocketComponent()) {
        broker->Send(callId, jsonStr, commandId, kBrokerCallType, kBrokerCallModule);
    } else {
        Logger::LogError("Broker连接不存在, 无法发送: " + std::to_string(commandId));
    }
}

// Takes no call id, so no answer can be matched to the call; without a socket the call is dropped
// silently.
void CSharpInterface::CallObel(const std::string& jsonStr, std::int32_t commandId) {
    if (ObelSocket* obel = Facade().GetObelSocket()) obel->Send(jsonStr, commandId);
}

// Empty text means either no broker connection or no push since the last clearing.
std::string CSharpInterface::GetFirstPushMessage() {
    BrokerSocket* broker = Facade().GetBrokerSocketComponent();
    return broker != nullptr ? broker->GetFirstPushMessage() : std::string();
}

bool CSharpInterface::WriteCookie(const std::string& fileName, const std::string& content) {
    return CookieHelper::Write(fileName, content);
}
std::string CSharpInterface::ReadCookie(const std::string& fileName) { return CookieHelper::Read(fileName); }

void CSharpInterface::CacheImage(const std::string& url) { CacheAsset(url); }
// With no callback the script is not told when the file has arrived; it can ask IsAssetCached
// instead.
void CSharpInterface::CacheAsset(const std::string& url) { CacheManager::LoadAsset(url, nullptr); }
bool CSharpInterface::IsImageCached(const std::string& url) { return IsAssetCached(url); }
bool CSharpInterface::IsAssetCached(const std::string& url) { return CacheManager::IsAssetExists(url); }
void CSharpInterface::DeleteCacheAsset(const std::string& url) { CacheManager::DeleteAsset(url); }
// In the pool, reading a strong entry adds a reference that ReleaseAsset takes back; an entry
// whose count stays above 0 is not swept.
std::optional<AssetPool::Value> CSharpInterface::GetAsset(const std::string& url) { return AssetManager::GetAsset(url); }
void CSharpInterface::ReleaseAsset(const std::string& url) { AssetManager::ReleaseAsset(url); }
// Forced means entries with count 0 go at once, without waiting out their 60 s.
void CSharpInterface::ForceDeleteZeroReferenceAsset() { AssetManager::DeleteZeroReferenceAsset(true); }
void CSharpInterface::ForceDeleteZeroReferenceTexture(const std::string& url) {
    AssetManager::DeleteZeroReferenceTexture(url);
}

// A text that could not be loaded arrives as "", the same as an empty one. The call id is captured
// by value because the callback may run after this method has returned.
void CSharpInterface::LoadText(const std::string& url, std::uint32_t callId) {
    AssetManager::GetText(url, [callId](const std::optional<std::string>& text) { OnLoadText(text.value_or(""), callId); });
}

// The URL is copied into the callback as well, since the answer repeats it and the caller's string
// may be gone by then.
void CSharpInterface::LoadAssetBundle(const std::string& url, std::uint32_t callId) {
    AssetManager::GetAssetBundle(url, [url, callId](engine::AssetBundle* bundle) { OnLoadAsset(bundle, url, callId); });
}

void CSharpInterface::LoadSceneNode(const std::string& url, bool isCacheInMemory, std::uint32_t callId) {
    AssetManager::GetSceneNode(url, isCacheInMemory,
                               [url, callId](engine::SceneObject* instance) { OnLoadAsset(instance, url, callId); });
}

void CSharpInterface::LoadImage(const std::string& url, bool isCacheInMemory, std::uint32_t callId) {
    AssetManager::GetImage(url, isCacheInMemory,
                           [url, callId](engine::Texture2D* texture) { OnLoadAsset(texture, url, callId); });
}

// The loader's callback always brings a string, so "Resp" is never null on this path; an empty one
// is what turns into RetCode "-1".
void CSharpInterface::LoadWww(const std::string& url, const std::string& requestJson, bool isPost, std::uint32_t callId) {
    AssetManager::LoadWww(url, requestJson, isPost, [callId](const std::string& text) { OnLoadWww(text, callId); });
}

void CSharpInterface::LoadWwwWithBinaryData(const std::string& url, const std::string& requestJson,
                                            const std::vector<std::uint8_t>& binaryData, bool isPost,
                                            std::uint32_t callId) {
    // Built from the iterator range, the string keeps the full length, including bytes of value 0.
    AssetManager::LoadWww(url, requestJson, std::string(binaryData.begin(), binaryData.end()), isPost,
                          [callId](const std::string& text) { OnLoadWww(text, callId); });
}

// The name is captured so that the answer can tell the script which panel its code belongs to.
void CSharpInterface::CreatePanel(std::uint32_t callId, const std::string& panelName) {
    PanelManager::CreatePanel(panelName,
                              [panelName, callId](std::int32_t code) { OnCreatePanel(panelName, code, callId); });
}

engine::SceneObject* CSharpInterface::GetPanel(const std::string& panelName) { return PanelManager::GetPanel(panelName); }
void CSharpInterface::HidePanel(const std::string& panelName) { PanelManager::Hide(panelName); }
void CSharpInterface::HideAllPanel() { PanelManager::HideAll(); }
void CSharpInterface::DestroyPanel(const std::string& panelName) { PanelManager::Destroy(panelName); }
void CSharpInterface::DestroyAllPanel() { PanelManager::DestroyAll(); }
// Goes through the facade, while the other panel calls go straight to PanelManager.
void CSharpInterface::SetPanelParent(const std::string& panelName, engine::SceneObject* panelParent) {
    Facade().SetPanelParent(panelName, panelParent);
}

// The answer carries panel name, URL and code, so a script showing several images can tell them
// apart.
void CSharpInterface::ShowImage(const std::string& panelName, const std::string& url, engine::SceneObject* go,
                                bool isCacheInMemory, std::uint32_t callId) {
    PanelManager::ShowImage(panelName, url, go, isCacheInMemory,
                            [panelName, url, callId](std::int32_t code) { OnShowImage(panelName, url, code, callId); });
}

// Answers through OnShowImage too, so scripts read portraits and images in the same form.
void CSharpInterface::ShowPortrait(const std::string& panelName, const std::string& url, engine::SceneObject* go,
                                   bool isCacheInMemory, std::uint32_t callId) {
    PanelManager::ShowPortrait(panelName, url, go, isCacheInMemory, [panelName, url, callId](std::int32_t code) {
        OnShowImage(panelName, url, code, callId);
    });
}

}  // namespace com::quorrel::tessaly

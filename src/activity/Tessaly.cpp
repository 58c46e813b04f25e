/*
 * Ties the activity module together and is the game's entry point to it. Init builds the scene
 * node, the managers and the sockets; SetUserData then starts the configuration request, whose
 * answer opens the broker connection, which in turn loads the asset groups and runs their scripts.
 * Status messages pass through CallGame, which updates the flag and group sets that GetStatus
 * reads before it forwards them to the game. Callbacks given to longer-lived objects hold a weak
 * reference to self_, so a dropped facade is not reached. Logout returns the role's state to empty
 * but leaves the module initialized.
 */
#include "activity/Tessaly.h"

#include <stdexcept>

#include "activity/AssetManager.h"
#include "activity/AssetPool.h"
#include "activity/BrokerSocket.h"
#include "activity/CSharpInterface.h"
#include "activity/CacheManager.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/LuaStateManager.h"
#include "activity/Logger.h"
#include "activity/ModuleJson.h"
#include "activity/ObelSocket.h"
#include "activity/PanelManager.h"
#include "activity/RemoteConfig.h"
#include "activity/RemoteConfigBrokerSocket.h"
#include "activity/TessalySettings.h"
#include "core/Callback.h"
#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "engine/Diagnostics.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasScaler.h"

namespace com::quorrel::tessaly {

namespace {

std::unique_ptr<Tessaly>& Single() {
    static std::unique_ptr<Tessaly> instance;
    return instance;
}

// Walks depth first, a node's own images before its children. An image without a material is
// skipped, and a material shared by several images is listed once for each.
void CollectMaterials(engine::Transform& t, std::vector<engine::Ref<engine::Material>>& out) {
    for (engine::Image* image : t.sceneObject().GetComponents<engine::Image>()) {
        if (engine::Material* m = image->material()) out.emplace_back(m);
    }
    for (int i = 0; i < t.childCount(); ++i) CollectMaterials(*t.GetChild(i), out);
}

// A message between game and module: a JSON object, else std::invalid_argument.
Json ParseMessage(const std::string& json) {
    std::optional<Json> parsed = ModuleJson::Deserialize(json);
    if (!parsed || !parsed->is_object()) throw std::invalid_argument("the message is not a JSON object: " + json);
    return std::move(*parsed);
}

// Keeps every key but only text values: {"type":"x","n":1,"c":null} gives "x" for type, no value
// for n and an empty string for c. A reader can thus tell a member of the wrong type from a
// missing one.
TextDictionary TextMembers(const Json& message) {
    TextDictionary out;
    for (const auto& [key, value] : message.items()) {
        if (value.is_string()) {
            out[key] = value.get<std::string>();
        } else if (value.is_null()) {
            out[key] = std::string();
        } else {
            out[key] = std::nullopt;
        }
    }
    return out;
}

}  // namespace

// Creates the facade on first use. After ResetForTesting the next call makes a new, uninitialized
// one.
Tessaly& Tessaly::Instance() {
    auto& instance = Single();
    if (!instance) instance = std::make_unique<Tessaly>();
    return *instance;
}

void Tessaly::ResetForTesting() { Single().reset(); }

// Takes effect once per facade; later calls return at once and their arguments are ignored. The
// flag is set before the work, so a nested call during start-up does not build a second node.
void Tessaly::Init(engine::Vector2 referenceResolution, bool isProductEnvironment, const std::string& rootName) {
    if (isInitialized_) return;
    referenceResolution_ = referenceResolution;
    isInitialized_ = true;

    TessalySettings::UseHttps = true;
    TessalySettings::IsProductEnvironment = isProductEnvironment;
    ErrorCodeConfig::Initialize();
    InitDelegate();

    engine::SceneObject* node = engine::SceneObject::Create(kSceneNodeName);
    node->AddComponent<LogHook>();
    // The node carries the log hook and the sockets, so it has to outlast scene changes.
    engine::SceneObject::DontDestroyOnLoad(node);
    sceneNode_ = engine::Ref<engine::SceneObject>(node);

    // Looked up only here. If no object of that name exists now, GetPanelRoot falls back to the
    // module's own node.
    panelRoot_ = engine::Ref<engine::SceneObject>(engine::SceneObject::Find(rootName));

    LocalDirectoryHelper::Initialize();
    CacheManager::Initialize();
    AssetManager::Initialize();
    PanelManager::Initialize();
    // The font hook is static and can outlast this facade; once the facade is gone it answers
    // null.
    const std::weak_ptr<Tessaly*> weak = self_;
    TextPartner::GetFont = [weak](const std::string& name) -> engine::Font* {
        const auto self = weak.lock();
        return self ? (*self)->GetFont(name) : nullptr;
    };

    Logger::LogLevel = TessalySettings::DEFAULT_LOG_LEVEL;
    if (TessalySettings::IsDebug) Logger::LogInfo("<color=#0000ff>Tessaly Init " + GetSystemInfo() + "</color>");

    // The configuration connection connects when a role asks for the configuration.
    auto* config = node->AddComponent<RemoteConfigBrokerSocket>();
    remoteConfigBrokerSocket_ = engine::Ref<engine::Component>(config);
    config->SetAlternateIp1(TessalySettings::GetBrokerAlternateIp1());
    config->SetAlternateIp2(TessalySettings::GetBrokerAlternateIp2());
    config->SetHost(TessalySettings::GetBrokerHost());
    config->SetPort(TessalySettings::GetBrokerPort());

    auto* obel = node->AddComponent<ObelSocket>();
    obelSocket_ = engine::Ref<engine::Component>(obel);
    // Connected at once because the reports travel over it. Until obelSocket_ is set just above,
    // Report finds no socket and drops what it is given.
    obel->Connect(TessalySettings::GetObelHost(), TessalySettings::GetObelPort(), {});
}

void Tessaly::InitDelegate() {
    // The hub may outlive a facade that scripts made and dropped: its callbacks then fail as unset
    // ones do instead of reaching a freed object.
    const std::weak_ptr<Tessaly*> weak = self_;
    const auto facade = [weak]() -> Tessaly& {
        const auto self = weak.lock();
        if (!self) throw std::logic_error("the activity module's facade that installed this callback is gone");
        return **self;
    };
    DelegateAggregator::SetReportDelegate(
        [facade](const std::string& content, int id, int type) { facade().Report(content, id, type); });
    DelegateAggregator::SetGetUserDataDelegate([facade] { return facade().GetUserData(); });
    DelegateAggregator::SetGetRemoteConfigDelegate([facade] { return facade().GetRemoteConfig(); });
    DelegateAggregator::SetGetSceneNodeDelegate([facade] { return facade().GetSceneNode(); });
    DelegateAggregator::SetGetPanelRootDelegate([facade] { return facade().GetPanelRoot(); });
    DelegateAggregator::SetApplyPanelTextureDelegate([facade](engine::SceneObject* go, engine::Texture2D* texture) {
        return facade().ApplyPanelTexture(go, texture);
    });
    DelegateAggregator::SetGetUIMaterialListDelegate(
        [facade](engine::SceneObject* go) { return facade().GetUIMaterialList(go); });
    // The cast picks the overload that takes an id and a string. It needs no facade, so it goes
    // without the weak lookup the other callbacks use.
    static const DelegateAggregator::ExecuteLuaCallbackDelegate executeLua =
        static_cast<void (*)(std::uint32_t, const std::string&)>(&CSharpInterface::ExecuteLuaCallback);
    DelegateAggregator::SetExecuteLuaCallbackDelegate(executeLua);
}

// Prefers the root found by Init. Otherwise the module's node is turned into an overlay canvas on
// first demand; later calls find the Canvas and return the node unchanged. Null means there is
// neither a root nor a node, as before Init.
engine::SceneObject* Tessaly::GetPanelRoot() {
    if (engine::SceneObject* root = panelRoot_.Get()) return root;
    engine::SceneObject* node = sceneNode_.Get();
    if (node == nullptr) return nullptr;
    if (node->GetComponent<engine::Canvas>() == nullptr) {
        // The canvas lays out through a RectTransform, so a plain transform gets one before the
        // Canvas is added.
        if (dynamic_cast<engine::RectTransform*>(&node->transform()) == nullptr) {
            node->AddComponent<engine::RectTransform>();
        }
        node->AddComponent<engine::Canvas>()->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        auto* scaler = node->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // Uses the resolution passed to Init, so panels on this fallback canvas scale against the
        // game's own reference size.
        scaler->SetReferenceResolution(referenceResolution_);
    }
    return node;
}

// The first font registered under a name wins: a second one with the same name is ignored while
// the slot is filled. A null or destroyed font is ignored too.
void Tessaly::SetFont(engine::Font* font) {
    if (font == nullptr || font->IsDestroyed()) return;
    engine::Ref<engine::Font>& slot = fontDict_[font->GetName()];
    if (!slot) slot = engine::Ref<engine::Font>(font);
}

// Tries the registered font first, then loads kFontFolder + name and caches it. A cached font that
// has been destroyed reads as null and is loaded again. A failed load is not remembered, so the
// next call tries once more.
engine::Font* Tessaly::GetFont(const std::string& name) {
    if (auto it = fontDict_.find(name); it != fontDict_.end()) {
        if (engine::Font* font = it->second.Get()) return font;
    }
    engine::Ref<engine::Font> loaded = engine::Resources::LoadFont(kFontFolder + name);
    if (!loaded) return nullptr;
    fontDict_[name] = loaded;
    return loaded.Get();
}

// Shows the whole texture on the object's Image through a new sprite with its pivot in the centre;
// a 512x256 texture gives the rectangle (0, 0, 512, 256). Returns false, with the image unchanged,
// if either object is null or destroyed, there is no Image, or no sprite can be made.
bool Tessaly::ApplyPanelTexture(engine::SceneObject* go, engine::Texture2D* texture) {
    if (go == nullptr || go->IsDestroyed() || texture == nullptr || texture->IsDestroyed()) return false;
    auto* image = go->GetComponent<engine::Image>();
    if (image == nullptr) return false;
    auto sprite = engine::Sprite::Create(texture->GetName(), engine::Ref<engine::Texture2D>(texture),
                                         {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
                                         {0.5f, 0.5f});
    // A texture without pixels makes no sprite.
    if (!sprite) return false;
    // The asset store takes over the sprite, and the image gets the pointer that the store's
    // reference holds.
    image->SetSprite(engine::AssetStore::Add(std::move(sprite)).Get());
    return true;
}

// A null or destroyed object gives an empty list, not an error.
std::vector<engine::Ref<engine::Material>> Tessaly::GetUIMaterialList(engine::SceneObject* go) const {
    std::vector<engine::Ref<engine::Material>> out;
    if (go != nullptr && !go->IsDestroyed()) CollectMaterials(go->transform(), out);
    return out;
}

std::string Tessaly::GetSystemInfo() {
    const engine::SystemInfo& info = engine::SystemInfo::Current();
    return "DeviceModel=" + info.deviceModel + "&DeviceName=" + info.deviceName +
           "&DeviceType=" + engine::ToString(info.deviceType) + "&OperatingSystem=" + info.operatingSystem +
           "&ProcessorType=" + info.processorType + "&SystemMemorySize=" + std::to_string(info.systemMemorySize) +
           "&GraphicsDeviceName=" + info.graphicsDeviceName;
}

// Returns an empty string when the group is ready and kNotReady otherwise. The first matching
// condition decides, so a missing group hides a closed switch, and a closed switch hides any
// failure. It is more than a query: in the failure branches it also starts the retry, so polling
// it is what brings a failed group back.
std::string Tessaly::GetStatus(const std::string& groupName, const std::string& functionSwitch) {
    std::string reason;
    // While no configuration is held, the first two checks are skipped and the answer comes from
    // the failure flag and the sets alone.
    const std::shared_ptr<RemoteConfig> config = Instance().GetRemoteConfig();
    if (config && !config->assetInfoListDict.contains(groupName)) {
        reason = "Source list empty";
    } else if (config && !functionSwitch.empty() && !config->GetFunctionSwitch(functionSwitch)) {
        reason = "function switch closed";
    } else if (isCgiFailed_) {
        // Cleared before the retry, so one failure starts one new request, and a failure reported
        // during that call is not wiped. For a group with no records yet, the next query then
        // answers "Asset Loading".
        isCgiFailed_ = false;
        LoadProgramAsset(groupName);
        reason = "CGI Failed";
    } else if (assetFailedSet_.contains(groupName)) {
        // The failed mark stays until an "assetLoadComplete" message removes it.
        LoadProgramAsset(groupName);
        reason = "Asset Failed";
    } else if (assetSucceedSet_.contains(groupName)) {
        // Failure is tested before readiness, because a group that was once ready keeps its ready
        // mark when it fails later.
        if (groupFailedSet_.contains(groupName)) {
            // The files are already here, so the scripts are asked to retry their data; nothing is
            // downloaded again.
            CSharpInterface::GameCallLua(R"({"type":"retry","content":")" + groupName + R"("})");
            reason = "Data Failed";
        } else if (groupReadySet_.contains(groupName)) {
            return {};
        } else {
            reason = "Data Loading";
        }
    } else {
        reason = "Asset Loading";
    }
    // The product environment hides the reason. Elsewhere it is appended, for example as
    // "(Error:Asset Loading)".
    if (TessalySettings::IsProductEnvironment) return kNotReady;
    return std::string(kNotReady) + "(Error:" + reason + ")";
}

// Turns the status messages that pass through CallGame into the state GetStatus reads. A group
// normally goes from assetLoadComplete to tessalyReady, that is, from "Asset Loading" through
// "Data Loading" to an empty status. Unknown types change nothing.
void Tessaly::OnInternalStatusEvent(const TextDictionary& message) {
    const auto text = [&message](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
        return it == message.end() ? std::nullopt : it->second;
    };
    // The group member must be there; one that is not a text names no group any query matches.
    const auto group = [&message](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
        // Thrown into CallGame, which logs and reports it; that message then does not reach the
        // game's callback.
        if (it == message.end()) throw std::runtime_error(std::string("the status message has no \"") + key + "\" member");
        return it->second;
    };
    const std::string type = text("type").value_or("");
    if (type == "tessalyError") {
        if (text("content") == "cgiFailed") isCgiFailed_ = true;
    } else if (type == "assetLoadError") {
        if (auto g = group("name")) assetFailedSet_.insert(*g);
    } else if (type == "assetLoadComplete") {
        if (auto g = group("name")) {
            // A completed load cancels an earlier failure; without this GetStatus would keep
            // answering "Asset Failed", which it tests first.
            assetFailedSet_.erase(*g);
            assetSucceedSet_.insert(*g);
        }
    } else if (type == "tessalyReady") {
        if (auto g = group("content")) {
            // Readiness cancels an earlier data failure for the same reason.
            groupFailedSet_.erase(*g);
            groupReadySet_.insert(*g);
        }
    } else if (type == "tessalyFailed") {
        if (auto g = group("content")) groupFailedSet_.insert(*g);
    }
}

// The cast needs no check because only Init fills obelSocket_, and it does so with an ObelSocket.
// The two getters for the broker sockets rely on the same rule for their own members.
ObelSocket* Tessaly::GetObelSocket() const { return static_cast<ObelSocket*>(obelSocket_.Get()); }

void Tessaly::Report(const std::string& content, int id, int type) {
    if (ObelSocket* obel = GetObelSocket()) obel->Report(content, id, type);
}

// Merges the game's fields into the held user data. Only a call that finds the role empty computes
// the sign and requests the configuration; later calls just update fields. The SDK version is
// written into the caller's dictionary as well.
void Tessaly::SetUserData(const std::shared_ptr<lunex::StringDictionary>& data) {
    if (!data) {
        Logger::LogError("SetUserData: 用户数据为空");
        return;
    }
    data->Set("sSdkVersion", GetSdkVersion());
    // Read before Assign, which may fill in the role and hide that this is the first one.
    const bool wasRoleEmpty = userData_->IsRoleEmpty();
    userData_->Assign(*data);
    if (wasRoleEmpty) {
        userData_->CalculateSign();
        LoadRemoteConfig(userData_);
    }
    if (TessalySettings::IsDebug) Logger::LogInfo(userData_->ToString());
}

// A Version of 0 or less counts as 1: 7 gives "KRV-Android-7" and 0 gives "KRV-Android-1".
std::string Tessaly::GetSdkVersion() const { return "KRV-Android-" + std::to_string(Version > 0 ? Version : 1); }

void Tessaly::LoadRemoteConfig(const std::shared_ptr<UserData>& userData) {
    // User data that does not validate sends nothing, and the configuration held so far stays in
    // place.
    if (!userData->IsValidate()) return;
    RemoteConfigBrokerSocket* socket = GetRemoteConfigBrokerSocket();
    if (socket == nullptr) {
        Logger::LogError("Tessaly尚未初始化, 无法请求RemoteConfig");
        return;
    }
    // The old configuration is dropped while the new one is on its way, so groups and switches are
    // not judged by outdated rules.
    remoteConfig_ = nullptr;
    // The connection may outlive a facade that scripts made and dropped: its answer then goes nowhere.
    const std::weak_ptr<Tessaly*> weak = self_;
    socket->LoadRemoteConfig(userData, [weak](std::shared_ptr<RemoteConfig> config) {
        if (const auto self = weak.lock()) (*self)->OnGetRemoteConfig(config);
    });
}

// Receives the outcome of the configuration request, good or bad. A failure goes through CallGame,
// which both sets isCgiFailed_ for GetStatus and tells the game.
void Tessaly::OnGetRemoteConfig(const std::shared_ptr<RemoteConfig>& config) {
    if (!config || config->IsError || config->IsEmpty) {
        CallGame(R"({"type":"tessalyError","content":"cgiFailed"})");
        return;
    }
    if (TessalySettings::IsDebug) {
        Logger::LogInfo(userData_->ToString());
        Logger::LogInfo("<color=#00ff00>匹配到管理端规则：</color>  " + std::to_string(config->ruleId) + "  " + config->remark);
    }
    // Stored before the connect because OnBrokerConnected reads it. The Lua state is also set up
    // first, since groups that arrive later run their files in it.
    remoteConfig_ = config;
    LuaStateManager::Initialize();
    BrokerSocket* broker = GetBrokerSocket();
    if (broker == nullptr) return;
    broker->SetAlternateIp1(config->brokerAlternateIp1);
    broker->SetAlternateIp2(config->brokerAlternateIp2);
    const std::weak_ptr<Tessaly*> weak = self_;
    broker->Connect(config->brokerHost, config->brokerPort, [weak] {
        if (const auto self = weak.lock()) (*self)->OnBrokerConnected();
    });
}

// Starts every group once the broker is up. If Logout or a new request has cleared the
// configuration in the meantime, nothing is loaded.
void Tessaly::OnBrokerConnected() {
    // A local copy keeps the configuration and its lists alive even if a callback inside the loop
    // clears remoteConfig_.
    const std::shared_ptr<RemoteConfig> config = remoteConfig_;
    if (!config) return;
    totalGroupCount_ = static_cast<std::int32_t>(config->assetInfoListDict.size());
    // Both counters are set before the first load, because a group that finishes at once already
    // counts against them.
    loadedGroupCount_ = 0;
    // groupOrder fixes the order; the map would give the groups by name. Each name listed there
    // must have an entry in assetInfoListDict, as at() throws otherwise.
    for (const std::string& group : config->groupOrder) LoadGroup(group, config->assetInfoListDict.at(group));
}

void Tessaly::LoadGroup(const std::string& group, const std::vector<RemoteConfig::AssetInfoPtr>& list) {
    // The loaders may outlive a facade that scripts made and dropped: its groups then arrive nowhere.
    const std::weak_ptr<Tessaly*> weak = self_;
    AssetManager::LoadProgramAssetList(
        group, list, [weak](const std::string& g, const AssetManager::AssetInfoList& files, bool ok) {
            if (const auto self = weak.lock()) (*self)->OnLoaded(g, files, ok);
        });
}

// Handles one finished group: it counts the group, announces it and runs its Lua files.
void Tessaly::OnLoaded(const std::string& group, const std::vector<RemoteConfig::AssetInfoPtr>& fileList, bool ok) {
    // A group given up is not complete: it stays loading until the module's scripts report its
    // error, and the files that did arrive keep their records for the next attempt.
    if (!ok) {
        Logger::LogWarning("资源组加载失败: " + group);
        return;
    }
    // Only successful groups count, so the metadata is written when the last expected one arrives.
    // With three groups the third success writes it; after a single-group reload the total is 1
    // and that group's success does.
    if (++loadedGroupCount_ == totalGroupCount_) CacheManager::WriteProgramAssetMeta();
    Json message = Json::object();
    message["type"] = "assetLoadComplete";
    message["name"] = group;
    // Announced before the scripts run, so a "tessalyReady" they send while loading comes after
    // the completion it depends on.
    CallGame(ModuleJson::Serialize(message));
    LuaStateManager::DoLuaFileInFileInfoList(group, fileList);
}

// Asks the cache whether the group's files are there, independently of the sets behind GetStatus.
// Without a configuration, or for a group it does not list, the answer is false.
bool Tessaly::IsProgramAssetReady(const std::string& group) const {
    if (!remoteConfig_) return false;
    const auto it = remoteConfig_->assetInfoListDict.find(group);
    return it != remoteConfig_->assetInfoListDict.end() && CacheManager::IsProgramAssetExists(it->second);
}

std::vector<std::pair<std::string, std::int32_t>> Tessaly::GetAssetReferenceCountDict() {
    return AssetPool::GetAssetReferenceCountDict();
}

// Returns the broker connection, creating it on the module's node when needed. Before Init there
// is no node and the result is null.
BrokerSocket* Tessaly::GetBrokerSocket() {
    if (auto* held = GetBrokerSocketComponent()) return held;
    engine::SceneObject* node = sceneNode_.Get();
    if (node == nullptr) return nullptr;
    BrokerSocket* found = nullptr;
    for (BrokerSocket* socket : node->GetComponents<BrokerSocket>()) {
        // RemoteConfigBrokerSocket derives from BrokerSocket and sits on the same node, so the
        // search can return it too. Comparing the exact type keeps the configuration connection
        // from being used as the main broker.
        if (&socket->GetType() == &BrokerSocket::StaticType()) {
            found = socket;
            break;
        }
    }
    if (found == nullptr) found = node->AddComponent<BrokerSocket>();
    brokerSocket_ = engine::Ref<engine::Component>(found);
    return found;
}

RemoteConfigBrokerSocket* Tessaly::GetRemoteConfigBrokerSocket() const {
    return static_cast<RemoteConfigBrokerSocket*>(remoteConfigBrokerSocket_.Get());
}

BrokerSocket* Tessaly::GetBrokerSocketComponent() const { return static_cast<BrokerSocket*>(brokerSocket_.Get()); }

// Closes the configuration connection and takes the host and port from the current settings. It
// opens nothing itself; the next LoadRemoteConfig connects to the new address.
void Tessaly::ReconnectRemoteConfigBroker() {
    RemoteConfigBrokerSocket* socket = GetRemoteConfigBrokerSocket();
    if (socket == nullptr) return;
    // Stops the inspector first; left running, it would reconnect once its time-out passed.
    socket->CleanBeforeClose();
    socket->Close();
    socket->SetHost(TessalySettings::GetBrokerHost());
    socket->SetPort(TessalySettings::GetBrokerPort());
}

// Merges the tokens the game supplies into the user data without starting a request. With no
// delegate, or a null answer from it, the old tokens stay.
void Tessaly::RefreshUserDataTokens() {
    if (!getAccountTokenDelegate_) return;
    if (const std::shared_ptr<lunex::StringDictionary> tokens = getAccountTokenDelegate_()) userData_->Assign(*tokens);
}

// Retries one group, or the whole configuration if none is held. GetStatus calls it for failed
// groups. Without a role there is nothing to load for, so it returns.
void Tessaly::LoadProgramAsset(const std::string& group) {
    Logger::Log("用户发起重连请求");
    if (!userData_ || userData_->IsRoleEmpty()) return;
    if (remoteConfig_) {
        // This reload expects a single group, so its success alone completes the count in
        // OnLoaded.
        totalGroupCount_ = 1;
        loadedGroupCount_ = 0;
        const auto it = remoteConfig_->assetInfoListDict.find(group);
        // Returns without a report when the configuration does not list the group or its Lua files
        // are running at the moment.
        if (it == remoteConfig_->assetInfoListDict.end() || LuaStateManager::IsGroupLuaExecuting(group)) return;
        LoadGroup(group, it->second);
    } else {
        // The group name is not needed on this path: a good answer leads to OnBrokerConnected,
        // which loads all groups.
        LoadRemoteConfig(userData_);
    }
    Report("用户成功发起重连请求!", ErrorCode::START_RELOAD, ErrorCode::QNM2_TYPE_ACCUMULATION);
}

// Gives no value before the Lua state is set up, so callers must be ready for an empty result.
std::optional<lunex::Value> Tessaly::CallLuaFunction(const std::string& functionName,
                                                     const std::vector<lunex::Value>& args) {
    if (!LuaStateManager::IsInitialized()) return std::nullopt;
    return LuaStateManager::CallLuaFunction(functionName, args);
}

void Tessaly::GC() {
    if (!isInitialized_) return;
    AssetManager::DeleteZeroReferenceAsset(true);
    std::optional<lunex::Value> result = CallLuaFunction("Common.LuaGC", {});
    // The call may hand back a Lua value, which is released here because nothing else uses it.
    LuaStateManager::Release(result);
}

void Tessaly::SetPanelParent(const std::string& panelName, engine::SceneObject* parent) {
    PanelManager::SetPanelParent(panelName, parent);
}

// Ends the role's session. The connections go first, so no late answer arrives during the
// teardown; then panels, Lua state and assets, and last the status marks, user data and
// configuration. The facade stays initialized with its node, so the next role needs only
// SetUserData.
void Tessaly::Logout() {
    if (!isInitialized_) return;
    try {
        if (ObelSocket* obel = GetObelSocket()) {
            obel->CleanBeforeClose();
            obel->Close();
        }
        // Uses the plain getter: GetBrokerSocket would create a connection just to close it.
        if (BrokerSocket* broker = GetBrokerSocketComponent()) {
            broker->CleanBeforeClose();
            broker->Close();
        }
        if (RemoteConfigBrokerSocket* config = GetRemoteConfigBrokerSocket()) {
            config->CleanBeforeClose();
            config->Close();
        }
        PanelManager::DestroyAll();
        LuaStateManager::Reset();
        AssetManager::Clear();
        assetFailedSet_.clear();
        assetSucceedSet_.clear();
        groupFailedSet_.clear();
        groupReadySet_.clear();
        isCgiFailed_ = false;
        userData_->Clean();
        remoteConfig_ = nullptr;
    } catch (const std::exception& e) {
        // A C++ exception keeps no stack trace: its part stays empty.
        Logger::LogError(std::string("Tessaly Logout发生异常: ") + e.what() + "|");
    }
}

TextDictionary Tessaly::DeserializeJson(const std::string& json) { return TextMembers(ParseMessage(json)); }

// Passes a module message to the game. The module's own state is updated first, so a game that
// calls GetStatus from its callback sees the new state, and the update happens even with no
// callback set. An exception, from a malformed message or from the game's code, is logged and
// reported here and does not reach the caller.
void Tessaly::CallGame(const std::string& json) {
    try {
        const Json parsed = ParseMessage(json);
        OnInternalStatusEvent(TextMembers(parsed));
        // The JSON callback has priority; the dictionary callback is used only when no JSON one is
        // set.
        if (jsonGameCallback_) {
            jsonGameCallback_(json);
        } else if (gameCallback_) {
            // The game's dictionary keeps the message's order; a member that is not a text has no
            // value to give it.
            auto message = std::make_shared<lunex::StringDictionary>();
            // A string is copied and null becomes an empty string. Any other value is left out, so
            // {"type":"a","n":1} reaches the game with type alone.
            for (const auto& [key, value] : parsed.items()) {
                if (value.is_string()) message->Set(key, value.get<std::string>());
                if (value.is_null()) message->Set(key, "");
            }
            gameCallback_(message);
        }
    } catch (const std::exception& e) {
        // Reported twice: a short message under the accumulated code, then the full JSON with the
        // exception's type under the detail code.
        const std::string message = std::string("Lua发送消息,游戏回调发生异常, ") + e.what();
        Logger::LogError(message);
        Report(message, ErrorCode::TESSALY_2_GAME_EXCEPTION, ErrorCode::QNM2_TYPE_ACCUMULATION);
        // A C++ exception keeps no stack trace: its slot stays empty.
        Report("Tessaly2GameException:" + json + "|" + Framework::detail::DemangledName(typeid(e)) + "," + e.what() + ",",
               ErrorCode::TESSALY_2_GAME_EXCEPTION_DETAIL, ErrorCode::QNM2_TYPE_LITERALS);
    }
}

// Every value goes out as a JSON string, since the dictionary holds only text; a number the game
// stored as "5" arrives in Lua as "5".
std::string Tessaly::CommandText(const lunex::StringDictionary& command) {
    Json object = Json::object();
    for (const auto& [key, value] : command.Entries()) object[key] = value;
    return ModuleJson::Serialize(object);
}

// Converts the dictionary to JSON and then takes the same route into Lua as DoJson. A null command
// is logged and dropped.
void Tessaly::Do(const std::shared_ptr<lunex::StringDictionary>& command) {
    if (!command) {
        Logger::LogError("Tessaly.Do: 消息为空");
        return;
    }
    CSharpInterface::GameCallLua(CommandText(*command));
}

void Tessaly::DoJson(const std::string& json) { CSharpInterface::GameCallLua(json); }

// This and the next few calls forward to delegates the game may set. An unset one makes the call
// do nothing, or return null where an object is expected.
void Tessaly::PlaySound(const std::string& soundId) {
    if (playSoundDelegate_) playSoundDelegate_(soundId);
}

void Tessaly::ShowItemIcon(engine::Image* image, std::uint32_t itemId) {
    if (showItemIconDelegate_) showItemIconDelegate_(image, itemId);
}

void Tessaly::Jump(const std::string& type, const std::string& content) {
    if (jumpDelegate_) jumpDelegate_(type, content);
}

void Tessaly::ShowItemTips(const std::string& path, std::uint32_t itemId) {
    if (showItemTipsDelegate_) showItemTipsDelegate_(path, itemId);
}

engine::SceneObject* Tessaly::GetItemSceneNode(const std::string& itemDesc) {
    return showItemDelegate_ ? showItemDelegate_(itemDesc) : nullptr;
}

// Without a delegate, each call returns the same dictionary, created on first use, so whatever a
// caller writes into it is seen by the next. With one, its answer is passed on unchanged.
std::shared_ptr<lunex::StringDictionary> Tessaly::GetCurrency() {
    if (getCurrencyDelegate_) return getCurrencyDelegate_();
    if (!defaultCurrency_) defaultCurrency_ = std::make_shared<lunex::StringDictionary>();
    return defaultCurrency_;
}

// These switches live in TessalySettings, not in the facade, so they apply to the whole module and
// outlast ResetForTesting.
bool Tessaly::IsDebug() { return TessalySettings::IsDebug; }
void Tessaly::SetIsDebug(bool v) { TessalySettings::IsDebug = v; }
bool Tessaly::UseHttps() { return TessalySettings::UseHttps; }
// Init sets UseHttps to true, so a value chosen before Init is lost.
void Tessaly::SetUseHttps(bool v) { TessalySettings::UseHttps = v; }
bool Tessaly::PauseDownloading() { return TessalySettings::PauseDownloading; }
void Tessaly::SetPauseDownloading(bool v) { TessalySettings::PauseDownloading = v; }
bool Tessaly::PauseSocketSending() { return TessalySettings::PauseSocketSending; }
void Tessaly::SetPauseSocketSending(bool v) { TessalySettings::PauseSocketSending = v; }
void Tessaly::SetEnableLogger(bool /*value*/) { Logger::Enable = true; }

}  // namespace com::quorrel::tessaly

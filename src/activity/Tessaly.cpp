#include "activity/Tessaly.h"

#include <stdexcept>

#include "activity/CSharpInterface.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/ObelSocket.h"
#include "activity/TessalySettings.h"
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

void CollectMaterials(engine::Transform& t, std::vector<engine::Ref<engine::Material>>& out) {
    for (engine::Image* image : t.sceneObject().GetComponents<engine::Image>()) {
        if (engine::Material* m = image->material()) out.emplace_back(m);
    }
    for (int i = 0; i < t.childCount(); ++i) CollectMaterials(*t.GetChild(i), out);
}

}  // namespace

Tessaly& Tessaly::Instance() {
    auto& instance = Single();
    if (!instance) instance = std::make_unique<Tessaly>();
    return *instance;
}

void Tessaly::ResetForTesting() { Single().reset(); }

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
    engine::SceneObject::DontDestroyOnLoad(node);
    sceneNode_ = engine::Ref<engine::SceneObject>(node);

    panelRoot_ = engine::Ref<engine::SceneObject>(engine::SceneObject::Find(rootName));

    // The cache, the asset manager and the panel registry join here with their parts of the module.
    LocalDirectoryHelper::Initialize();

    Logger::LogLevel = TessalySettings::DEFAULT_LOG_LEVEL;
    if (TessalySettings::IsDebug) Logger::LogInfo("<color=#0000ff>Tessaly Init " + GetSystemInfo() + "</color>");

    // The broker's configuration socket joins here with its own part of the module.
    auto* obel = node->AddComponent<ObelSocket>();
    obelSocket_ = engine::Ref<engine::Component>(obel);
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
    static const DelegateAggregator::ExecuteLuaCallbackDelegate executeLua = &CSharpInterface::ExecuteLuaCallback;
    DelegateAggregator::SetExecuteLuaCallbackDelegate(executeLua);
}

engine::SceneObject* Tessaly::GetPanelRoot() {
    if (engine::SceneObject* root = panelRoot_.Get()) return root;
    engine::SceneObject* node = sceneNode_.Get();
    if (node == nullptr) return nullptr;
    if (node->GetComponent<engine::Canvas>() == nullptr) {
        if (dynamic_cast<engine::RectTransform*>(&node->transform()) == nullptr) {
            node->AddComponent<engine::RectTransform>();
        }
        node->AddComponent<engine::Canvas>()->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        auto* scaler = node->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution(referenceResolution_);
    }
    return node;
}

void Tessaly::SetFont(engine::Font* font) {
    if (font == nullptr || font->IsDestroyed()) return;
    engine::Ref<engine::Font>& slot = fontDict_[font->GetName()];
    if (!slot) slot = engine::Ref<engine::Font>(font);
}

engine::Font* Tessaly::GetFont(const std::string& name) {
    if (auto it = fontDict_.find(name); it != fontDict_.end()) {
        if (engine::Font* font = it->second.Get()) return font;
    }
    engine::Ref<engine::Font> loaded = engine::Resources::LoadFont(kFontFolder + name);
    if (!loaded) return nullptr;
    fontDict_[name] = loaded;
    return loaded.Get();
}

bool Tessaly::ApplyPanelTexture(engine::SceneObject* go, engine::Texture2D* texture) {
    if (go == nullptr || go->IsDestroyed() || texture == nullptr || texture->IsDestroyed()) return false;
    auto* image = go->GetComponent<engine::Image>();
    if (image == nullptr) return false;
    auto sprite = engine::Sprite::Create(texture->GetName(), engine::Ref<engine::Texture2D>(texture),
                                         {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
                                         {0.5f, 0.5f});
    // A texture without pixels makes no sprite.
    if (!sprite) return false;
    image->SetSprite(engine::AssetStore::Add(std::move(sprite)).Get());
    return true;
}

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

std::string Tessaly::GetStatus(const std::string& groupName, const std::string& /*functionSwitch*/) {
    // The configuration's checks (group not listed, function switch closed) join with the remote
    // configuration; until one is held they never apply.
    std::string reason;
    if (isCgiFailed_) {
        isCgiFailed_ = false;
        LoadProgramAsset(groupName);
        reason = "CGI Failed";
    } else if (assetFailedSet_.contains(groupName)) {
        LoadProgramAsset(groupName);
        reason = "Asset Failed";
    } else if (assetSucceedSet_.contains(groupName)) {
        if (groupFailedSet_.contains(groupName)) {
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
    if (TessalySettings::IsProductEnvironment) return kNotReady;
    return std::string(kNotReady) + "(Error:" + reason + ")";
}

void Tessaly::OnInternalStatusEvent(const TextDictionary& message) {
    const auto text = [&message](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
        return it == message.end() ? std::nullopt : it->second;
    };
    // The group member must be there; one that is not a text names no group any query matches.
    const auto group = [&message](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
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
            assetFailedSet_.erase(*g);
            assetSucceedSet_.insert(*g);
        }
    } else if (type == "tessalyReady") {
        if (auto g = group("content")) {
            groupFailedSet_.erase(*g);
            groupReadySet_.insert(*g);
        }
    } else if (type == "tessalyFailed") {
        if (auto g = group("content")) groupFailedSet_.insert(*g);
    }
}

ObelSocket* Tessaly::GetObelSocket() const { return static_cast<ObelSocket*>(obelSocket_.Get()); }

void Tessaly::Report(const std::string& content, int id, int type) {
    if (ObelSocket* obel = GetObelSocket()) obel->Report(content, id, type);
}

void Tessaly::SetUserData(const std::shared_ptr<lunex::StringDictionary>& data) {
    if (!data) {
        Logger::LogError("SetUserData: 用户数据为空");
        return;
    }
    data->Set("sSdkVersion", GetSdkVersion());
    const bool wasRoleEmpty = userData_->IsRoleEmpty();
    userData_->Assign(*data);
    if (wasRoleEmpty) {
        userData_->CalculateSign();
        LoadRemoteConfig(userData_);
    }
    if (TessalySettings::IsDebug) Logger::LogInfo(userData_->ToString());
}

std::string Tessaly::GetSdkVersion() const { return "KRV-Android-" + std::to_string(Version > 0 ? Version : 1); }

void Tessaly::LoadRemoteConfig(const std::shared_ptr<UserData>& userData) {
    if (!userData->IsValidate()) return;
    // The request itself goes over the broker's configuration socket, which joins with its part.
}

void Tessaly::LoadProgramAsset(const std::string& /*group*/) {
    Logger::Log("用户发起重连请求");
    // Without the player's data (and a role) there is nothing to load again; the reload joins with
    // the player's data and the asset manager.
}

bool Tessaly::IsDebug() { return TessalySettings::IsDebug; }
void Tessaly::SetIsDebug(bool v) { TessalySettings::IsDebug = v; }
bool Tessaly::UseHttps() { return TessalySettings::UseHttps; }
void Tessaly::SetUseHttps(bool v) { TessalySettings::UseHttps = v; }
bool Tessaly::PauseDownloading() { return TessalySettings::PauseDownloading; }
void Tessaly::SetPauseDownloading(bool v) { TessalySettings::PauseDownloading = v; }
bool Tessaly::PauseSocketSending() { return TessalySettings::PauseSocketSending; }
void Tessaly::SetPauseSocketSending(bool v) { TessalySettings::PauseSocketSending = v; }
void Tessaly::SetEnableLogger(bool /*value*/) { Logger::Enable = true; }

}  // namespace com::quorrel::tessaly

/*
 * Keeps the live panels by name and runs their life from template to destruction. CreatePanel
 * finds the template's entry in the remote configuration, has the installed asset source
 * instantiate it, and passes the object to OnGetSceneNode, which refuses it or places and
 * registers it. Images follow a similar path through ShowTexture. All state sits in one Panels
 * object reached through P(), and outcomes go back as codes through Answer. The asset source must
 * be installed before panels or textures can be had.
 */
#include "activity/PanelManager.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "activity/CSharpInterface.h"
#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/ModuleJson.h"
#include "activity/TessalySettings.h"
#include "engine/Transform.h"
#include "engine/ui/Text.h"

namespace com::quorrel::tessaly {

namespace {

struct Panels {
    std::map<std::string, engine::Ref<engine::SceneObject>> parents;
    // A panel destroyed by other means stays here, reading as destroyed, until its name is.
    std::map<std::string, engine::Ref<engine::SceneObject>> panels;
    PanelAssetSource source;
};

Panels& P() {
    static Panels p;
    return p;
}

// Callers may pass no callback; calling an empty std::function would throw.
void Answer(const PanelManager::ResultCallback& callback, std::int32_t code) {
    if (callback) callback(code);
}

// Finds the file again from the panel name, so nothing is released when the current configuration
// is gone or no longer lists it.
void ReleaseTemplate(const std::string& name) {
    const RemoteConfig::AssetInfoPtr info = PanelManager::GetPanelAssetAssetInfo(name);
    if (info && P().source.releaseProgramAsset) P().source.releaseProgramAsset(info);
}

bool Alive(engine::SceneObject* o) { return o != nullptr && !o->IsDestroyed(); }

// Refuses a new panel object: logged, reported, its template released, the object destroyed.
void Refuse(engine::SceneObject* node, const std::string& name, const std::string& message,
            const PanelManager::ResultCallback& callback, std::int32_t code) {
    Logger::LogError(message);
    DelegateAggregator::ReportError(message, 0);
    // The refused instance came from a template, so the reference to that file is given back along
    // with the object.
    ReleaseTemplate(name);
    engine::Object::Destroy(node);
    Answer(callback, code);
}

}  // namespace

void PanelManager::SetAssetSource(PanelAssetSource source) { P().source = std::move(source); }

// Only forgets the entries: panels still in the scene are neither destroyed nor have their
// templates released, which is what DestroyAll does.
void PanelManager::Initialize() {
    P().parents.clear();
    P().panels.clear();
}

// A later call for the same name replaces the parent. It matters only to panels placed afterwards;
// those already attached do not move.
void PanelManager::SetPanelParent(const std::string& name, engine::SceneObject* parent) {
    P().parents[name] = engine::Ref<engine::SceneObject>(parent);
}

engine::SceneObject* PanelManager::GetPanel(const std::string& name) {
    auto it = P().panels.find(name);
    if (it == P().panels.end()) {
        Logger::LogWarning("面板不存在， " + name);
        return nullptr;
    }
    return it->second.Get();
}

std::string PanelManager::GetPanelAssetFullName(const std::string& name) {
    std::string lower = name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be. On Android "ShopMain" gives "android_shopmain.assetbundle".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return TessalySettings::GetPlatformDescription() + "_" + lower + ".assetbundle";
}

RemoteConfig::AssetInfoPtr PanelManager::GetPanelAssetAssetInfo(const std::string& name) {
    const std::shared_ptr<RemoteConfig> config = DelegateAggregator::GetRemoteConfig();
    if (!config) return nullptr;
    return config->GetAssetInfo(GetPanelAssetFullName(name));
}

void PanelManager::CreatePanel(const std::string& name, ResultCallback callback) {
    const RemoteConfig::AssetInfoPtr info = GetPanelAssetAssetInfo(name);
    // A template that cannot be had still answers, so that the caller does not wait for ever.
    if (!info || !P().source.getPanelSceneNode) {
        Logger::LogError("面板模板不存在, " + GetPanelAssetFullName(name));
        Answer(callback, ERROR_ASSET_NOT_EXISTS);
        return;
    }
    // The lambda owns the callback and a copy of the name, so the source may answer after
    // CreatePanel has returned.
    P().source.getPanelSceneNode(info, [callback = std::move(callback), name](engine::SceneObject* node) {
        if (!Alive(node)) {
            Logger::LogError("面板模板不存在, " + GetPanelAssetFullName(name));
            Answer(callback, ERROR_ASSET_NOT_EXISTS);
            return;
        }
        OnGetSceneNode(node, callback);
    });
}

void PanelManager::OnGetSceneNode(engine::SceneObject* node, ResultCallback callback) {
    if (!Alive(node)) {
        Answer(callback, ERROR_ASSET_NOT_EXISTS);
        return;
    }
    // The registry key is the object's own name, not the one given to CreatePanel. The two must
    // agree, case included, for GetPanel, Hide and Destroy to find the panel by the requested
    // name.
    std::string name = node->GetName();
    static constexpr std::string_view kClone = "_copy(Clone)";
    // The search resumes where the text was cut, since what followed has moved there.
    // "ShopMain_copy(Clone)" becomes "ShopMain".
    for (std::size_t at = name.find(kClone); at != std::string::npos; at = name.find(kClone, at)) {
        name.erase(at, kClone.size());
    }
    node->SetName(name);

    // A panel destroyed by other means still holds its name here, so a new one is refused until
    // Destroy is called for that name.
    if (P().panels.contains(name)) {
        Refuse(node, name, "已经存在同名面板。 " + name, callback, ERROR_ALREADY_EXISTS);
        return;
    }
    engine::SceneObject* parent = nullptr;
    // A name with a parent set never falls back to the panel root: if that parent is gone,
    // creation fails with -2. Only names without an entry use the root.
    if (auto it = P().parents.find(name); it != P().parents.end()) {
        parent = it->second.Get();
        if (parent == nullptr) {
            Refuse(node, name, "面板配置的父节点已经不存在: " + name, callback, ERROR_NO_PARENT);
            return;
        }
    } else {
        parent = DelegateAggregator::GetPanelRoot();
    }
    engine::Transform& t = node->transform();
    // Parenting comes first because the local values below are relative to the parent. Without a
    // live root the object is left with no parent.
    t.SetParent(Alive(parent) ? &parent->transform() : nullptr);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
    t.SetLocalRotation(engine::Quaternion::Identity());
    node->SetActive(true);
    // Registered before the answer, so the callback can already find, hide or destroy the panel by
    // name.
    P().panels[name] = engine::Ref<engine::SceneObject>(node);
    Answer(callback, SUCCESS);
}

// The panel name is only checked for being registered; nothing checks that the target belongs to
// that panel.
void PanelManager::ShowTexture(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                               bool isCacheInMemory, bool portrait, ResultCallback callback) {
    if (!P().panels.contains(panelName)) {
        Logger::LogError("面板不存在, " + panelName);
        Answer(callback, ERROR_ASSET_NOT_EXISTS);
        return;
    }
    if (!Alive(target)) {
        Logger::LogError("面板中指定的go不存在, " + panelName);
        // Here -3 means that the target object is missing, not that a name is taken.
        Answer(callback, ERROR_ALREADY_EXISTS);
        return;
    }
    const auto& get = portrait ? P().source.getPortrait : P().source.getImage;
    // The target is held by Ref because it may be destroyed before the texture arrives; it is
    // looked up again only when the texture is applied.
    const auto done = [url, callback = std::move(callback), go = engine::Ref<engine::SceneObject>(target)](
                          engine::Texture2D* texture) {
        if (!DelegateAggregator::ApplyPanelTexture(go.Get(), texture)) {
            Logger::LogError("应用Texture失败, " + url);
            Answer(callback, ERROR_TEXTURE_NOT_APPLIED);
            return;
        }
        Answer(callback, SUCCESS);
    };
    // With no provider installed, a null texture takes the same path, so the caller still gets its
    // answer.
    if (!get) {
        done(nullptr);
        return;
    }
    get(url, isCacheInMemory, done);
}

void PanelManager::ShowImage(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                             bool isCacheInMemory, ResultCallback callback) {
    ShowTexture(panelName, url, target, isCacheInMemory, false, std::move(callback));
}

void PanelManager::ShowPortrait(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                                bool isCacheInMemory, ResultCallback callback) {
    ShowTexture(panelName, url, target, isCacheInMemory, true, std::move(callback));
}

// The panel stays registered and keeps its template; an unknown name or a destroyed object is
// passed over.
void PanelManager::Hide(const std::string& name) {
    auto it = P().panels.find(name);
    if (it == P().panels.end()) return;
    if (engine::SceneObject* node = it->second.Get()) node->SetActive(false);
}

void PanelManager::HideAll() {
    // Works from a copy of the names, so a change to the map while panels are being hidden cannot
    // break the loop.
    std::vector<std::string> names;
    for (const auto& [name, node] : P().panels) names.push_back(name);
    for (const std::string& name : names) Hide(name);
}

void PanelManager::Destroy(const std::string& name) {
    auto it = P().panels.find(name);
    if (it == P().panels.end()) return;
    engine::Ref<engine::SceneObject> node = it->second;
    // Unregistered before the object is destroyed, so code run by the destruction finds the name
    // free and a nested Destroy of it does nothing. The template is released even if the object
    // was already gone.
    P().panels.erase(it);
    if (engine::SceneObject* o = node.Get()) engine::Object::Destroy(o);
    ReleaseTemplate(name);
}

// Leaves the registry and the template alone: a registered panel destroyed this way keeps its name
// taken until Destroy is called with the name.
void PanelManager::Destroy(engine::SceneObject* node) {
    if (Alive(node)) engine::Object::Destroy(node);
}

void PanelManager::DestroyAll() {
    // The copy is needed because Destroy erases from the map, and because it still uses the name
    // after the erase, so it must not be handed the map's own key.
    std::vector<std::string> names;
    for (const auto& [name, node] : P().panels) names.push_back(name);
    for (const std::string& name : names) Destroy(name);
    P().parents.clear();
}

std::size_t PanelManager::PanelCount() { return P().panels.size(); }
std::size_t PanelManager::ParentCount() { return P().parents.size(); }

// Only notifies the scripts; the panel's entry in the registry is not touched.
void PanelOnDestroyHook::OnDestroy() {
    Json message = Json::object();
    message["type"] = "panelDestroy";
    message["content"] = sceneObject().GetName();
    CSharpInterface::GameCallLua(ModuleJson::Serialize(message));
}

std::function<engine::Font*(const std::string& name)> TextPartner::GetFont;

// Does nothing unless fontName and the provider are both set by now; a font name set after waking
// is not applied by this class.
void TextPartner::Awake() {
    auto* text = sceneObject().GetComponent<engine::Text>();
    if (text == nullptr || fontName.empty() || !GetFont) return;
    text->SetFont(GetFont(fontName));
}

bool TextPartner::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "fontName") {
        // A value that is not a string is refused and the earlier font name kept.
        if (!value.is_string()) return false;
        fontName = value.get<std::string>();
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace com::quorrel::tessaly

// The activity module's panels: instances of panel templates from the configuration's files, kept
// by name and placed under the parent set for their name or under the panel root; images and
// portraits shown on their objects. The templates and textures come from the module's asset
// source (PanelAssetSource), which the asset manager installs. Result codes: 0 success, -1 no
// such template or panel, -2 the parent set for the name is destroyed, -3 a panel of that name
// exists (creation) or the target object is missing (images), -4 the texture was not applied.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "activity/RemoteConfig.h"
#include "engine/Component.h"
#include "engine/Font.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"

namespace com::quorrel::tessaly {

// Where panel templates and textures come from.
struct PanelAssetSource {
    // A new instance of the template file, handed to the callback (none when it cannot be made).
    std::function<void(const RemoteConfig::AssetInfoPtr& info, std::function<void(engine::SceneObject*)> done)>
        getPanelSceneNode;
    // One reference to the template file dropped (null info: nothing).
    std::function<void(const RemoteConfig::AssetInfoPtr& info)> releaseProgramAsset;
    // The texture of an image or portrait URL, handed to the callback (none when it cannot be made).
    std::function<void(const std::string& url, bool isCacheInMemory, std::function<void(engine::Texture2D*)> done)>
        getImage;
    std::function<void(const std::string& url, bool isCacheInMemory, std::function<void(engine::Texture2D*)> done)>
        getPortrait;
};

class PanelManager : public engine::Typed {
    KIV_TYPE(PanelManager, engine::Typed, "com.quorrel.tessaly.PanelManager")
public:
    static constexpr std::int32_t SUCCESS = 0;
    static constexpr std::int32_t ERROR_ASSET_NOT_EXISTS = -1;
    static constexpr std::int32_t ERROR_NO_PARENT = -2;
    static constexpr std::int32_t ERROR_ALREADY_EXISTS = -3;
    // The texture was not applied (images and portraits).
    static constexpr std::int32_t ERROR_TEXTURE_NOT_APPLIED = -4;

    using ResultCallback = std::function<void(std::int32_t code)>;

    static void SetAssetSource(PanelAssetSource source);

    // Both maps new and empty.
    static void Initialize();
    static void SetPanelParent(const std::string& name, engine::SceneObject* parent);
    // The registered object (it may read as destroyed); none, with a warning, when none is registered.
    static engine::SceneObject* GetPanel(const std::string& name);
    // Instantiates the template "android_" + lower-case name + ".assetbundle" of the configuration
    // and places it. A template the configuration does not list answers -1.
    static void CreatePanel(const std::string& name, ResultCallback callback);
    // Places a new panel object: "_copy(Clone)" dropped from its name, then refused (-3, -2, the
    // object destroyed) or attached under its parent with a zero local placement, activated and
    // registered (0).
    static void OnGetSceneNode(engine::SceneObject* node, ResultCallback callback);
    static void ShowImage(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                          bool isCacheInMemory, ResultCallback callback);
    static void ShowPortrait(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                             bool isCacheInMemory, ResultCallback callback);
    static void Hide(const std::string& name);
    static void HideAll();
    // Destroys the panel of that name (when alive), releases its template and unregisters the
    // name; the parent set for it stays. An unknown name does nothing.
    static void Destroy(const std::string& name);
    static void Destroy(engine::SceneObject* node);
    // Destroy for every name, then every parent forgotten.
    static void DestroyAll();

    static std::string GetPanelAssetFullName(const std::string& name);
    // The configuration's entry of the panel's template file; none without a configuration or entry.
    static RemoteConfig::AssetInfoPtr GetPanelAssetAssetInfo(const std::string& name);

    // Registered names (tests and diagnostics).
    static std::size_t PanelCount();
    static std::size_t ParentCount();

private:
    static void ShowTexture(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                            bool isCacheInMemory, bool portrait, ResultCallback callback);
};

// Tells the module's scripts {"type":"panelDestroy","content":<object name>} when its panel object
// is destroyed.
class PanelOnDestroyHook : public engine::Component {
    KIV_TYPE(PanelOnDestroyHook, engine::Component, "com.quorrel.tessaly.PanelOnDestroyHook")
public:
    void OnDestroy() override;
};

// Gives its object's text the font named in the template when it wakes.
class TextPartner : public engine::Component {
    KIV_TYPE(TextPartner, engine::Component, "com.quorrel.tessaly.TextPartner")
public:
    // The font provider (the facade's GetFont once the module starts).
    static std::function<engine::Font*(const std::string& name)> GetFont;
    std::string fontName;

    void Awake() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

// A marker that panel templates carry; it has no behaviour.
class UISpritePartner : public engine::Component {
    KIV_TYPE(UISpritePartner, engine::Component, "com.quorrel.tessaly.UISpritePartner")
};

}  // namespace com::quorrel::tessaly

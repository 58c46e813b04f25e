// The one object through which the game drives the activity module. Init starts the module once:
// settings, error codes, the hub's callbacks, the module's own object "TessalySceneNode" with the
// log hook, the game's panel root found by name, the module's folders, the log level and the report
// connection. The facade holds the player's data (made with it), and answers the panel root (the
// game's, else the module object made a screen canvas scaled to the reference resolution), fonts by
// name, panel textures and materials, the device description and the group status; reports go to
// the report connection. Main thread only; Instance has no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/DelegateAggregator.h"
#include "activity/UserData.h"
#include "engine/Font.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Type.h"

namespace com::quorrel::tessaly {

class ObelSocket;

// A message between game and module read into text members: a member that is not a text is none.
using TextDictionary = std::map<std::string, std::optional<std::string>>;

class Tessaly : public engine::Typed {
    KIV_TYPE(Tessaly, engine::Typed, "com.quorrel.tessaly.Tessaly")
public:
    static constexpr const char* kSceneNodeName = "TessalySceneNode";
    static constexpr const char* kFontFolder = "GameAssets/font/";
    static constexpr const char* kNotReady = "资源尚未准备好，请稍后再来~~";

    Tessaly() = default;
    Tessaly(const Tessaly&) = delete;
    Tessaly& operator=(const Tessaly&) = delete;

    // The single instance, made on first use. Other objects made directly are independent of it.
    static Tessaly& Instance();

    // Starts the module; a second call does nothing at all.
    void Init(engine::Vector2 referenceResolution, bool isProductEnvironment, const std::string& rootName);
    // Installs this facade's services into DelegateAggregator.
    void InitDelegate();
    bool IsInitialized() const { return isInitialized_; }

    // The game's root when it is set and alive; otherwise the module object, made a screen-space
    // overlay canvas with a scaler at the reference resolution on first use. None before Init.
    engine::SceneObject* GetPanelRoot();
    engine::SceneObject* GetSceneNode() const { return sceneNode_.Get(); }

    // Registers the font under its own name unless that name is taken (none is ignored).
    void SetFont(engine::Font* font);
    // The registered font, else the built-in resource "GameAssets/font/" + name (registered once
    // loaded), else none.
    engine::Font* GetFont(const std::string& name);

    // False when either is none or the object has no image; otherwise the image shows a sprite
    // covering the whole texture (pivot at its centre).
    bool ApplyPanelTexture(engine::SceneObject* go, engine::Texture2D* texture);
    // The materials of the images on the object and every descendant, inactive ones included.
    std::vector<engine::Ref<engine::Material>> GetUIMaterialList(engine::SceneObject* go) const;
    // "DeviceModel=…&DeviceName=…&DeviceType=…&OperatingSystem=…&ProcessorType=…&SystemMemorySize=…
    // &GraphicsDeviceName=…" from the engine's system information.
    static std::string GetSystemInfo();

    // Empty when the group is ready, else the not-ready message; in the test environment the
    // message names the reason. Checks in order: configuration failed, files failed, files arrived
    // (scripts failed, ready, loading), files loading.
    std::string GetStatus(const std::string& groupName, const std::string& functionSwitch = {});
    // The status effect of a message on its way to the game ("tessalyError" with "cgiFailed",
    // "assetLoadError", "assetLoadComplete", "tessalyReady", "tessalyFailed"). A status message
    // without its group member throws.
    void OnInternalStatusEvent(const TextDictionary& message);

    // To the report connection when one is alive; without one the record is dropped.
    void Report(const std::string& content, int id, int type);
    void ReportError(const std::string& error, int id = 0) { Report(error, id, 0); }

    // Merges the game's fields into the player's data after writing the module version into the
    // game's dictionary; a role that arrives while none was set signs the data and asks for the
    // configuration. None is an error line and changes nothing.
    void SetUserData(const std::shared_ptr<lunex::StringDictionary>& data);
    // The live object: callers see later changes.
    std::shared_ptr<UserData> GetUserData() const { return userData_; }
    // "KRV-Android-" + Version, or "KRV-Android-1" while Version is 0 or negative.
    std::string GetSdkVersion() const;
    // The report connection (none before Init or once it is destroyed).
    ObelSocket* GetObelSocket() const;
    std::shared_ptr<RemoteConfig> GetRemoteConfig() const { return remoteConfig_; }

    // Settings that pass through to TessalySettings.
    static bool IsDebug();
    static void SetIsDebug(bool v);
    static bool UseHttps();
    static void SetUseHttps(bool v);
    static bool PauseDownloading();
    static void SetPauseDownloading(bool v);
    static bool PauseSocketSending();
    static void SetPauseSocketSending(bool v);
    // Turns the module log on whatever is written: writing false does not turn it off.
    static void SetEnableLogger(bool value);

    std::int32_t Version = 0;

    // Tests: the single instance is dropped (the next Instance makes a new one).
    static void ResetForTesting();

private:
    // Loads one group again; it needs the player's data, which join with their own part of the
    // module, so for now it only logs the request.
    void LoadProgramAsset(const std::string& group);
    // Checks the player's data (the first empty required field is logged); the configuration
    // request joins with the broker connection.
    void LoadRemoteConfig(const std::shared_ptr<UserData>& userData);

    // What the hub's callbacks reach this facade through; they fail once it is gone.
    std::shared_ptr<Tessaly*> self_ = std::make_shared<Tessaly*>(this);
    bool isInitialized_ = false;
    engine::Vector2 referenceResolution_{};
    engine::Ref<engine::SceneObject> sceneNode_;
    engine::Ref<engine::SceneObject> panelRoot_;
    std::shared_ptr<UserData> userData_ = std::make_shared<UserData>();
    engine::Ref<engine::Component> obelSocket_;
    std::shared_ptr<RemoteConfig> remoteConfig_;
    std::map<std::string, engine::Ref<engine::Font>> fontDict_;
    std::set<std::string> assetFailedSet_, assetSucceedSet_, groupReadySet_, groupFailedSet_;
    bool isCgiFailed_ = false;
};

}  // namespace com::quorrel::tessaly

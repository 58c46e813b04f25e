// The one object through which the game drives the activity module. Init starts the module once:
// settings, error codes, the hub's callbacks, the module's own object "TessalySceneNode" with the
// log hook, the game's panel root found by name, the module's folders, its file cache and asset
// manager, the log level, the configuration connection (not connected yet) and the report
// connection. The facade holds the player's data (made with it); a role that arrives asks for the
// remote configuration, and a usable one connects the broker it names; once that first attempt
// ends, every group of the configuration loads and each arrival is told to the game. It answers
// the panel root (the game's, else the module object made a screen canvas scaled to the reference
// resolution), fonts by name, panel textures and materials, the device description and the group
// status; it passes messages between game and module and holds the game's delegates; reports go to
// the report connection. Main thread only; Instance has no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/DelegateAggregator.h"
#include "activity/RemoteConfig.h"
#include "activity/UserData.h"
#include "bindings/DelegateCatalogue.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Type.h"
#include "lunex/Value.h"

namespace com::quorrel::tessaly {

class BrokerSocket;
class ObelSocket;
class RemoteConfigBrokerSocket;

// A message between game and module read into text members: a member that is not a text is none.
using TextDictionary = std::map<std::string, std::optional<std::string>>;

class Tessaly : public engine::Typed {
    KIV_TYPE(Tessaly, engine::Typed, "com.quorrel.tessaly.Tessaly")
public:
    // The game's delegates.
    using PlaySoundDelegate = Delegates::System_Action_string;
    using GetAccountTokenDelegate = Delegates::System_Func_System_Collections_Generic_Dictionary_string_string;
    using GetCurrencyDelegate = Delegates::System_Func_System_Collections_Generic_Dictionary_string_string;
    using ShowItemIconDelegate = Delegates::System_Action_Engine_UI_Image_uint;
    using JumpDelegate = Delegates::System_Action_string_string;
    using ShowItemTipsDelegate = Delegates::System_Action_string_uint;
    using ShowItemDelegate = Delegates::System_Func_string_Engine_SceneObject;
    using JsonGameCallback = Delegates::System_Action_string;
    using GameCallback = Delegates::System_Action_System_Collections_Generic_Dictionary_string_string;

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

    // Calls the module script function (a dotted path) while the module's script state runs: its
    // first result; none without a state or such a function.
    std::optional<lunex::Value> CallLuaFunction(const std::string& functionName, const std::vector<lunex::Value>& args);
    // After Init: the module scripts' "Common.LuaGC".
    void GC();
    // The parent under which the panel of that name is placed.
    void SetPanelParent(const std::string& panelName, engine::SceneObject* parent);
    // Ends the login after Init: the three connections closed, every panel destroyed and every
    // parent forgotten, the script state closed, the group status and the player's data emptied,
    // the configuration dropped. The next SetUserData with a role starts a new login. A failure
    // stops the remaining steps and is logged.
    void Logout();

    // Empty when the group is ready, else the not-ready message; in the test environment the
    // message names the reason. Checks in order, against the single instance's configuration: group
    // not listed, function switch closed, then the status: configuration failed, files failed,
    // files arrived (scripts failed, ready, loading), files loading.
    std::string GetStatus(const std::string& groupName, const std::string& functionSwitch = {});
    // The status effect of a message on its way to the game ("tessalyError" with "cgiFailed",
    // "assetLoadError", "assetLoadComplete", "tessalyReady", "tessalyFailed"). A status message
    // without its group member throws.
    void OnInternalStatusEvent(const TextDictionary& message);

    // Module → game: reads the message's status effect, then hands the text to the JSON callback, or
    // else the message read into a dictionary to the dictionary callback (members that are not
    // texts left out). Any failure, the callback's included, is logged and reported; the status
    // effect stays.
    void CallGame(const std::string& json);
    // The message's members: a text keeps its text, null becomes the empty text, any other value is
    // none. A text that is not a JSON object throws std::invalid_argument.
    static TextDictionary DeserializeJson(const std::string& json);
    // Game → module scripts: the dictionary written as JSON, or the text as it is; dropped until
    // the module's script state runs.
    void Do(const std::shared_ptr<lunex::StringDictionary>& command);
    void DoJson(const std::string& json);
    // The text Do sends for a dictionary ("{}" for an empty one).
    static std::string CommandText(const lunex::StringDictionary& command);

    void SetPlaySoundDelegate(PlaySoundDelegate d) { playSoundDelegate_ = std::move(d); }
    void SetGetAccountTokenDelegate(GetAccountTokenDelegate d) { getAccountTokenDelegate_ = std::move(d); }
    void SetGetCurrencyDelegate(GetCurrencyDelegate d) { getCurrencyDelegate_ = std::move(d); }
    void SetShowItemIconDelegate(ShowItemIconDelegate d) { showItemIconDelegate_ = std::move(d); }
    void SetJumpDelegate(JumpDelegate d) { jumpDelegate_ = std::move(d); }
    void SetShowItemTipsDelegate(ShowItemTipsDelegate d) { showItemTipsDelegate_ = std::move(d); }
    void SetShowItemDelegate(ShowItemDelegate d) { showItemDelegate_ = std::move(d); }
    void SetJsonGameCallback(JsonGameCallback d) { jsonGameCallback_ = std::move(d); }
    void SetGameCallback(GameCallback d) { gameCallback_ = std::move(d); }
    // Each calls the game's delegate when one is set; without one nothing happens (none is
    // returned).
    void PlaySound(const std::string& soundId);
    void ShowItemIcon(engine::Image* image, std::uint32_t itemId);
    void Jump(const std::string& type, const std::string& content);
    void ShowItemTips(const std::string& path, std::uint32_t itemId);
    engine::SceneObject* GetItemSceneNode(const std::string& itemDesc);
    // The game's answer; without a delegate one empty dictionary, made on first use and returned
    // every time.
    std::shared_ptr<lunex::StringDictionary> GetCurrency();

    // To the report connection when one is alive; without one the record is dropped.
    void Report(const std::string& content, int id, int type);
    void ReportError(const std::string& error, int id = 0) { Report(error, id, 0); }

    // Merges the game's fields into the player's data after writing the module version into the
    // game's dictionary; a role that arrives while none was set signs the data and asks for the
    // configuration. None is an error line and changes nothing.
    void SetUserData(const std::shared_ptr<lunex::StringDictionary>& data);
    // The live object: callers see later changes.
    std::shared_ptr<UserData> GetUserData() const { return userData_; }
    // Merges the game's token delegate's answer into the player's data; nothing without one.
    void RefreshUserDataTokens();
    // "KRV-Android-" + Version, or "KRV-Android-1" while Version is 0 or negative.
    std::string GetSdkVersion() const;
    // The report connection (none before Init or once it is destroyed).
    ObelSocket* GetObelSocket() const;
    // The current configuration; none until one is accepted.
    std::shared_ptr<RemoteConfig> GetRemoteConfig() const { return remoteConfig_; }
    // Asks again for what a group needs: its files when a configuration lists it (nothing when it
    // does not), else the configuration. Nothing without a role.
    void LoadProgramAsset(const std::string& group);
    // True when the configuration lists the group and each of its files is cached with its digest.
    bool IsProgramAssetReady(const std::string& group) const;
    // The asset pool's keys with their reference counts (0 for weak entries).
    static std::vector<std::pair<std::string, std::int32_t>> GetAssetReferenceCountDict();
    // Tears the configuration connection down and points it at the configured endpoint again; the
    // next configuration request connects it.
    void ReconnectRemoteConfigBroker();
    // The configuration and broker connections (none before Init, or before a configuration names
    // the broker).
    RemoteConfigBrokerSocket* GetRemoteConfigBrokerSocket() const;
    BrokerSocket* GetBrokerSocketComponent() const;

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
    // Valid player data (the first empty required field is logged) start a configuration request.
    void LoadRemoteConfig(const std::shared_ptr<UserData>& userData);
    // An unusable configuration tells the game "cgiFailed"; a usable one is kept and the broker it
    // names connected.
    void OnGetRemoteConfig(const std::shared_ptr<RemoteConfig>& config);
    // The first attempt to reach the broker ended, either way: the groups load from here.
    void OnBrokerConnected();
    // One group's files through the asset manager, completing in OnLoaded.
    void LoadGroup(const std::string& group, const std::vector<RemoteConfig::AssetInfoPtr>& list);
    // A group's files all arrived (ok) or were given up: an arrived one is counted (the cache
    // record is written once every group of the load is in) and told to the game.
    void OnLoaded(const std::string& group, const std::vector<RemoteConfig::AssetInfoPtr>& fileList, bool ok);
    // The component of exactly the broker class on the module object (the configuration
    // connection derives from it and is skipped), added when there is none.
    BrokerSocket* GetBrokerSocket();

    // What the hub's callbacks reach this facade through; they fail once it is gone.
    std::shared_ptr<Tessaly*> self_ = std::make_shared<Tessaly*>(this);
    bool isInitialized_ = false;
    engine::Vector2 referenceResolution_{};
    engine::Ref<engine::SceneObject> sceneNode_;
    engine::Ref<engine::SceneObject> panelRoot_;
    std::shared_ptr<UserData> userData_ = std::make_shared<UserData>();
    engine::Ref<engine::Component> obelSocket_;
    engine::Ref<engine::Component> remoteConfigBrokerSocket_;
    engine::Ref<engine::Component> brokerSocket_;
    std::shared_ptr<RemoteConfig> remoteConfig_;
    PlaySoundDelegate playSoundDelegate_;
    GetAccountTokenDelegate getAccountTokenDelegate_;
    GetCurrencyDelegate getCurrencyDelegate_;
    JumpDelegate jumpDelegate_;
    ShowItemTipsDelegate showItemTipsDelegate_;
    ShowItemDelegate showItemDelegate_;
    ShowItemIconDelegate showItemIconDelegate_;
    JsonGameCallback jsonGameCallback_;
    GameCallback gameCallback_;
    std::shared_ptr<lunex::StringDictionary> defaultCurrency_;
    std::int32_t totalGroupCount_ = 0;
    std::int32_t loadedGroupCount_ = 0;
    std::map<std::string, engine::Ref<engine::Font>> fontDict_;
    std::set<std::string> assetFailedSet_, assetSucceedSet_, groupReadySet_, groupFailedSet_;
    bool isCgiFailed_ = false;
};

}  // namespace com::quorrel::tessaly

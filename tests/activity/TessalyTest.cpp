// The activity module's facade on a frame-stepped player: the start-up and its second call, the
// panel root with and without the game's root, fonts from the built-in resources, panel textures and
// materials, the device description, the group status in both environments, the settings
// properties, and the hub's callbacks before and after the facade installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "engine/Diagnostics.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"
#include "engine/ui/CanvasScaler.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace com::quorrel::tessaly;

// Runs the facade directly from C++. The module's settings, logger and hub are static, so they are
// reset on both sides of each test.
class ActivityFacade : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetModule();
    }
    // The device record is put back too, because one test overwrites it and it is shared by the
    // whole process.
    void TearDown() override {
        ResetModule();
        engine::SystemInfo::ResetForTesting();
        EngineTest::TearDown();
    }
    static void ResetModule() {
        activity_test::ResetActivityModule();
    }
    // Creates the folders it needs below the package root and returns the full path. The temporary
    // stream is closed at the end of its statement, so the content is written out before the
    // function returns.
    std::string PackageFile(const std::string& relative, const std::string& content) {
        const fs::path path = fs::path(engine::Application::streamingAssetsPath()) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // The asset store owns the texture and the caller gets a bare pointer, to be used only while
    // the store keeps the asset.
    static engine::Texture2D* Texture(int w, int h) {
        return engine::AssetStore::Add(std::make_unique<engine::Texture2D>(w, h)).Get();
    }
    static engine::Material* NewMaterial(const std::string& name) {
        auto m = std::make_unique<engine::Material>("UI/Default");
        m->SetName(name);
        return engine::AssetStore::Add(std::move(m)).Get();
    }
};

// The second Init differs in all its arguments, so any effect it had would show in the checks
// after it.
TEST_F(ActivityFacade, InitStartsTheModuleOnceAndASecondCallChangesNothing) {
    engine::SceneObject::Create("GameRoot");
    Tessaly& t = Tessaly::Instance();
    t.Init({1280, 720}, false, "GameRoot");

    engine::SceneObject* node = t.GetSceneNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "TessalySceneNode");
    EXPECT_NE(node->GetComponent<LogHook>(), nullptr);
    EXPECT_EQ(node->scene().name(), "DontDestroyOnLoad");
    EXPECT_TRUE(TessalySettings::UseHttps);
    EXPECT_FALSE(TessalySettings::IsProductEnvironment);
    EXPECT_EQ(Logger::LogLevel, 3);
    EXPECT_EQ(ErrorCode::START_RELOAD, 1356009);
    EXPECT_TRUE(fs::is_directory(LocalDirectoryHelper::GetLogFolderPath()));
    EXPECT_EQ(t.GetPanelRoot()->GetName(), "GameRoot");

    engine::SceneObject::Create("OtherRoot");
    // The first Init had switched this on. Clearing it by hand shows whether the second call sets
    // it again.
    TessalySettings::UseHttps = false;
    t.Init({640, 480}, true, "OtherRoot");
    EXPECT_EQ(t.GetSceneNode(), node);
    EXPECT_FALSE(TessalySettings::IsProductEnvironment);
    EXPECT_FALSE(TessalySettings::UseHttps);
    EXPECT_EQ(t.GetPanelRoot()->GetName(), "GameRoot");
    // Counts the roots of the scene that holds the module object: a second object made by the
    // second call would make this 2.
    EXPECT_EQ(node->scene().rootCount(), 1);
}

// When no object has the given name, the module object itself is the panel root. It then needs a
// canvas, a scaler with the reference size passed to Init, and a RectTransform.
TEST_F(ActivityFacade, WithoutTheGameRootTheModuleObjectBecomesAScaledScreenCanvas) {
    Tessaly& t = Tessaly::Instance();
    EXPECT_EQ(t.GetPanelRoot(), nullptr);  // before Init there is no module object
    t.Init({1334, 750}, true, "NoSuchRoot");
    engine::SceneObject* root = t.GetPanelRoot();
    ASSERT_EQ(root, t.GetSceneNode());
    auto* canvas = root->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
    auto* scaler = root->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode(), engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution(), (engine::Vector2{1334, 750}));
    EXPECT_NE(dynamic_cast<engine::RectTransform*>(&root->transform()), nullptr);

    // Asking again must give the same object and must not add a second canvas or scaler, as the
    // counts below confirm.
    EXPECT_EQ(t.GetPanelRoot(), root);
    EXPECT_EQ(root->GetComponents<engine::Canvas>().size(), 1u);
    EXPECT_EQ(root->GetComponents<engine::CanvasScaler>().size(), 1u);
}

// Uses facades of its own instead of the single instance, since each case needs a first Init.
TEST_F(ActivityFacade, AnInactiveOrDestroyedGameRootFallsBackToTheModuleObject) {
    auto* hidden = engine::SceneObject::Create("HiddenRoot");
    hidden->SetActive(false);
    Tessaly inactive;
    inactive.Init({1280, 720}, false, "HiddenRoot");
    EXPECT_EQ(inactive.GetPanelRoot(), inactive.GetSceneNode());

    auto* game = engine::SceneObject::Create("UIRoot");
    Tessaly t;
    t.Init({1280, 720}, false, "UIRoot");
    EXPECT_EQ(t.GetPanelRoot(), game);
    // The frame lets the destruction take effect. After it `game` must not be used, and the facade
    // has to notice by itself that its root has gone.
    engine::Object::Destroy(game);
    Frame();
    // The fallback also works late: the module object gets its canvas although it was not the root
    // at first.
    EXPECT_EQ(t.GetPanelRoot(), t.GetSceneNode());
    EXPECT_NE(t.GetSceneNode()->GetComponent<engine::Canvas>(), nullptr);
}

TEST_F(ActivityFacade, FontsComeFromTheRegistryElseFromTheBuiltInFontFolder) {
    // GetFont is asked for the bare name "Title"; the folder and the .ttf ending are added by the
    // facade.
    PackageFile("Resources/GameAssets/font/Title.ttf", "TTF-DATA");
    Tessaly& t = Tessaly::Instance();

    engine::Font* loaded = t.GetFont("Title");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "Title");
    EXPECT_EQ(std::string(loaded->GetData().begin(), loaded->GetData().end()), "TTF-DATA");
    // The same pointer comes back, so the second call was answered from the registry and no second
    // font was made.
    EXPECT_EQ(t.GetFont("Title"), loaded);
    // Registered fonts stay while the facade holds them.
    engine::AssetStore::DestroyUnused();
    EXPECT_EQ(t.GetFont("Title"), loaded);

    auto* body = engine::AssetStore::Add(std::make_unique<engine::Font>("Body", std::vector<std::uint8_t>{1})).Get();
    auto* other = engine::AssetStore::Add(std::make_unique<engine::Font>("Body", std::vector<std::uint8_t>{2})).Get();
    // The first font registered under a name keeps it. The later "Body" and the null are ignored
    // without an error.
    t.SetFont(body);
    t.SetFont(other);  // the name is taken
    t.SetFont(nullptr);
    EXPECT_EQ(t.GetFont("Body"), body);

    // "../font/Title" would lead back to the file that exists, yet it is refused just like an
    // unknown or an empty name.
    for (const char* missing : {"Missing", "../font/Title", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(t.GetFont(missing), nullptr);
    }
}

TEST_F(ActivityFacade, PanelTexturesNeedAnObjectWithAnImageAndCoverTheWholeTexture) {
    Tessaly& t = Tessaly::Instance();
    auto* withImage = engine::SceneObject::Create("Pic");
    auto* image = withImage->AddComponent<engine::Image>();
    auto* bare = engine::SceneObject::Create("Bare");
    engine::Texture2D* texture = Texture(64, 32);

    struct Case {
        engine::SceneObject* go;
        engine::Texture2D* texture;
        bool applied;
    };
    // The three refused combinations come first and the one that works last, so the sprite checked
    // afterwards can only come from the final call.
    for (const Case& c : {Case{nullptr, texture, false}, Case{withImage, nullptr, false}, Case{bare, texture, false},
                          Case{withImage, texture, true}}) {
        EXPECT_EQ(t.ApplyPanelTexture(c.go, c.texture), c.applied);
    }
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->texture(), engine::Ref<engine::Texture2D>(texture));
    // The sprite spans the full 64 by 32 texture with its pivot in the middle.
    EXPECT_EQ(image->sprite()->rect().width, 64);
    EXPECT_EQ(image->sprite()->rect().height, 32);
    EXPECT_EQ(image->sprite()->normalizedPivot(), (engine::Vector2{0.5f, 0.5f}));
}

// Builds a chain of Panel with "a", Hidden with "b" and Deep with "c", and adds Plain, which has
// no image, beside it.
TEST_F(ActivityFacade, MaterialListsTakeEveryImageBelowInactiveOnesIncluded) {
    Tessaly& t = Tessaly::Instance();
    auto* panel = engine::SceneObject::Create("Panel");
    panel->AddComponent<engine::Image>()->SetMaterial(NewMaterial("a"));
    auto* hidden = engine::SceneObject::Create("Hidden");
    hidden->transform().SetParent(&panel->transform(), false);
    hidden->AddComponent<engine::Image>()->SetMaterial(NewMaterial("b"));
    // This also makes Deep inactive through its parent, so "c" in the result shows that the search
    // goes on below an inactive object.
    hidden->SetActive(false);
    auto* deep = engine::SceneObject::Create("Deep");
    deep->transform().SetParent(&hidden->transform(), false);
    deep->AddComponent<engine::Image>()->SetMaterial(NewMaterial("c"));
    auto* plain = engine::SceneObject::Create("Plain");
    plain->transform().SetParent(&panel->transform(), false);

    std::vector<std::string> names;
    for (const auto& m : t.GetUIMaterialList(panel)) names.push_back(m->GetName());
    // Pins the order as well, parent before child. An object without images, or none at all, gives
    // an empty list.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(t.GetUIMaterialList(plain).empty());
    EXPECT_TRUE(t.GetUIMaterialList(nullptr).empty());
}

TEST_F(ActivityFacade, TheDeviceDescriptionListsTheEnginesSystemInformation) {
    // This is a reference to the engine's own record, so the values written here are what
    // GetSystemInfo reads.
    auto& info = engine::SystemInfo::Current();
    info.deviceModel = "Phone X";
    info.deviceName = "my phone";
    info.deviceType = engine::DeviceType::Handheld;
    info.operatingSystem = "Android OS 13";
    info.processorType = "ARM64";
    info.systemMemorySize = 5724;
    info.graphicsDeviceName = "GPU 9";
    // The order of the fields is fixed and the values go in unescaped: "Phone X" keeps its space.
    // The start-up log line carries this same text.
    EXPECT_EQ(Tessaly::GetSystemInfo(),
              "DeviceModel=Phone X&DeviceName=my phone&DeviceType=Handheld&OperatingSystem=Android OS 13"
              "&ProcessorType=ARM64&SystemMemorySize=5724&GraphicsDeviceName=GPU 9");
}

// Each row feeds messages to a facade and names the reason expected for group "g".
TEST_F(ActivityFacade, GroupStatusFollowsTheMessagesInOrderInBothEnvironments) {
    struct Row {
        std::vector<TextDictionary> messages;
        const char* reason;  // null: ready
    };
    const TextDictionary cgiFailed{{"type", "tessalyError"}, {"content", "cgiFailed"}};
    const auto msg = [](const char* type, const char* key, const char* group) {
        return TextDictionary{{"type", type}, {key, group}};
    };
    // The rows depend on order. Complete, ready, failed gives "Data Failed", whereas complete,
    // failed, ready gives ready, so a later ready report takes the failure back. A message about
    // another group leaves "g" alone.
    const Row rows[] = {
        {{}, "Asset Loading"},
        {{msg("assetLoadError", "name", "other")}, "Asset Loading"},
        {{msg("assetLoadError", "name", "g")}, "Asset Failed"},
        {{msg("assetLoadError", "name", "g"), msg("assetLoadComplete", "name", "g")}, "Data Loading"},
        {{msg("assetLoadComplete", "name", "g"), msg("tessalyReady", "content", "g")}, nullptr},
        // A failure after the ready report wins: the failed check comes first.
        {{msg("assetLoadComplete", "name", "g"), msg("tessalyReady", "content", "g"), msg("tessalyFailed", "content", "g")},
         "Data Failed"},
        {{msg("assetLoadComplete", "name", "g"), msg("tessalyFailed", "content", "g"), msg("tessalyReady", "content", "g")},
         nullptr},
        // Files failed and the configuration failed: the configuration is reported first.
        {{msg("assetLoadError", "name", "g"), cgiFailed}, "CGI Failed"},
        {{TextDictionary{{"type", "tessalyError"}, {"content", "other"}}}, "Asset Loading"},
        // A group member that is not a text names no group.
        {{TextDictionary{{"type", "assetLoadError"}, {"name", std::nullopt}}}, "Asset Loading"},
    };
    for (bool product : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(product ? "product " : "test ") + (row.reason ? row.reason : "ready"));
            // A facade remembers the messages it was given, so each row starts with a new one.
            Tessaly t;
            TessalySettings::IsProductEnvironment = product;
            for (const TextDictionary& m : row.messages) t.OnInternalStatusEvent(m);
            // A ready group gives empty text in both environments. Otherwise the product
            // environment shows just the sentence, and the test environment adds the reason: a
            // null reason gives "", "Asset Failed" gives "(Error:Asset Failed)" at the end.
            const std::string expected = row.reason == nullptr ? ""
                                         : product ? "资源尚未准备好，请稍后再来~~"
                                                   : std::string("资源尚未准备好，请稍后再来~~(Error:") + row.reason + ")";
            EXPECT_EQ(t.GetStatus("g"), expected);
        }
    }
}

TEST_F(ActivityFacade, AConfigurationFailureIsReportedOnceAndStatusMessagesNeedTheirGroup) {
    Tessaly t;
    t.OnInternalStatusEvent({{"type", "tessalyError"}, {"content", "cgiFailed"}});
    // The first status call uses the failure up, whichever group or switch it names. The next call
    // falls back to the state of the group itself.
    EXPECT_EQ(t.GetStatus("g", "sw"), "资源尚未准备好，请稍后再来~~(Error:CGI Failed)");
    EXPECT_EQ(t.GetStatus("g"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");

    // The group's key is missing altogether here, which throws. That differs from a key present
    // with no text, which the status rows above accept as naming no group.
    for (const char* type : {"assetLoadError", "assetLoadComplete", "tessalyReady", "tessalyFailed"}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(t.OnInternalStatusEvent({{"type", type}}), std::runtime_error);
    }
    t.OnInternalStatusEvent({});  // no type: no status effect
    EXPECT_EQ(t.GetStatus("g"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
}

TEST_F(ActivityFacade, SettingsPassThroughAndTheLoggerCannotBeSwitchedOff) {
    Tessaly::SetIsDebug(true);
    Tessaly::SetUseHttps(true);
    Tessaly::SetPauseDownloading(true);
    Tessaly::SetPauseSocketSending(true);
    EXPECT_TRUE(TessalySettings::IsDebug && TessalySettings::UseHttps && TessalySettings::PauseDownloading &&
                TessalySettings::PauseSocketSending);
    // The flag is pulled down directly first, so finding it up afterwards shows that the setter
    // raises it even when given false.
    Logger::Enable = false;
    Tessaly::SetEnableLogger(false);
    EXPECT_TRUE(Logger::Enable);
}

TEST_F(ActivityFacade, TheHubThrowsUntilTheFacadeInstallsItsCallbacksAndAfterItIsGone) {
    // Wraps the hub's calls in one signature, dropping their results, so the same list can be run
    // before and after the callbacks are installed.
    const std::vector<std::pair<const char*, std::function<void()>>> forwarders = {
        {"Report", [] { DelegateAggregator::Report("x", 1, 0); }},
        {"ReportError", [] { DelegateAggregator::ReportError("x", 1); }},
        {"GetUserData", [] { DelegateAggregator::GetUserData(); }},
        {"GetRemoteConfig", [] { DelegateAggregator::GetRemoteConfig(); }},
        {"GetSceneNode", [] { DelegateAggregator::GetSceneNode(); }},
        {"GetPanelRoot", [] { DelegateAggregator::GetPanelRoot(); }},
        {"ApplyPanelTexture", [] { DelegateAggregator::ApplyPanelTexture(nullptr, nullptr); }},
        {"GetUIMaterialList", [] { DelegateAggregator::GetUIMaterialList(nullptr); }},
        {"ExecuteLuaCallback", [] { DelegateAggregator::ExecuteLuaCallback(7, "{}"); }},
    };
    for (const auto& [name, call] : forwarders) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), std::logic_error);
    }

    Tessaly& t = Tessaly::Instance();
    // Init installs the callbacks. From here the calls must get by with null arguments, and with a
    // script answer while no script state is running.
    t.Init({1280, 720}, false, "");
    for (const auto& [name, call] : forwarders) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(call());
    }
    EXPECT_EQ(DelegateAggregator::GetSceneNode(), t.GetSceneNode());
    // Init was given an empty root name, so the panel root is the module object.
    EXPECT_EQ(DelegateAggregator::GetPanelRoot(), t.GetSceneNode());
    // The facade made the player's record with itself.
    ASSERT_NE(DelegateAggregator::GetUserData(), nullptr);
    EXPECT_EQ(DelegateAggregator::GetUserData(), t.GetUserData());
    EXPECT_EQ(DelegateAggregator::GetRemoteConfig(), nullptr);

    // A facade that installed its callbacks and went away leaves them failing, not dangling.
    {
        // The second facade takes the hub over and clears it when it ends. `t` is still alive, but
        // its callbacks do not come back, so the hub throws again.
        Tessaly other;
        other.InitDelegate();
    }
    EXPECT_THROW(DelegateAggregator::GetSceneNode(), std::logic_error);
}

// The same answer is sent twice without a script state. With debug off it vanishes silently; with
// debug on it leaves exactly one line holding the call id and the JSON.
TEST_F(ActivityFacade, AnswersForModuleScriptsAreDroppedWithADebugLineWhileNoScriptStateRuns) {
    std::vector<std::string> heard;
    Tessaly::Instance().InitDelegate();
    Logger::HandleLog = [&](const std::string& m, const std::string&, int) { heard.push_back(m); };
    DelegateAggregator::ExecuteLuaCallback(3, R"({"RetCode":"0"})");
    EXPECT_TRUE(heard.empty());
    TessalySettings::IsDebug = true;
    DelegateAggregator::ExecuteLuaCallback(3, R"({"RetCode":"0"})");
    EXPECT_EQ(heard, (std::vector<std::string>{"回调Lua, callId 3: \n{\"RetCode\":\"0\"}"}));
}

}  // namespace

// The start-up in-process on the stand-in engine: the entry components on one start object, the
// load-mode rule, the branch test, the script bundle paths, real script bundles through the
// resource registry, a failing bundle and pauses reaching the scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/OmrinAgent.h"
#include "sdk/JavaClass.h"
#include "app/Client.h"
#include "app/ClientArgs.h"
#include "app/ConsoleLog.h"
#include "e2e/ClientRunSupport.h"
#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "net/SocketMgr.h"
#include "startup/GameDevice.h"
#include "engine/Application.h"
#include "engine/PlayerPrefs.h"
#include "engine/AssetStore.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/ServiceLoop.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "sdk/NativeStandIns.h"
#include "startup/NimbraConfig.h"
#include "startup/GameConstParser.h"
#include "startup/LuaClient.h"
#include "startup/OSDef.h"
#include "update/BrivexUpdateMgr.h"
#include "startup/StartupTestSupport.h"
#include "startup/entry/KIVStarter.h"
#include "startup/entry/QuillanStarter.h"
#include "update/VersionMgr.h"
#include "sdk/vmxsdk/VmxTestControl.h"
#include "voice/VmxManager.h"
#include "voice/ZavSDKInit.h"

namespace {

namespace fs = std::filesystem;
using Framework::ResourceLoadMode;
using Kiv::KIVStarter;
using Kiv::QuillanStarter;

// The start-up with the script host start replaced by a count.
class CountingStarter : public QuillanStarter {
    // The last argument is the name that GetType().FullName() reports; the component-order test
    // looks for "Test.CountingStarter" in its list.
    KIV_TYPE(CountingStarter, QuillanStarter, "Test.CountingStarter")
    void StartLua() override { ++starts; }
    // Calls of StartLua so far: 1 right after the first frame with loose scripts, and still 0
    // while the script bundles are awaited.
    int starts = 0;
};

// Fixture for start-ups driven frame by frame. A test first prepares its package (branch, load
// mode, bundles or loose scripts), then calls StartObject, which reads all of that within its one
// frame. Changes made to the package afterwards come too late for that start object.
class Startup : public kivtest::StartupTest {
protected:
    // The base set-up comes first because the paths below are built from its folder. The
    // registries reset here are process-wide, so entries of an earlier test would otherwise answer
    // this one's requests.
    void SetUp() override {
        StartupTest::SetUp();
        // LooseScripts writes below this same project/Assets folder, so the two paths have to
        // change together.
        engine::Application::SetDataPath((dir.path() / "project" / "Assets").string());
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::FileUtils::ResetForTesting();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        // Tests that choose no branch run on a non-mainland one, and so without the publisher's
        // update component and the voice manager.
        Branch("tw/develop");
    }
    // The player goes first, so that whatever its teardown still runs is over before the
    // registries are emptied. The base tear-down comes last, mirroring SetUp.
    void TearDown() override {
        player.reset();
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::BundleBinaryLoader::ResetStatics();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        Framework::FileUtils::ResetForTesting();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
        StartupTest::TearDown();
    }

    // The built-in configuration with this branch; the editor answers from the built-in copy.
    void Branch(const std::string& name) {
        BuildKind(true, true);
        WriteInner("gameConfigBranchName=" + name + ";gameConfigLanguageType=tw;gameLuaFromText=false;");
        // The parser is a process-wide instance, so the newly written text has to be reloaded
        // explicitly; otherwise the branch read earlier would stay in force.
        Framework::GameConstParser::Instance().ReLoadFile();
    }
    // Writes the load-mode resource, for example "resLoadMode=0;isLuaBundle=0". It has to be in
    // place before StartObject, and it counts only when the application is also marked as the
    // editor.
    void LoadMode(const std::string& text) {
        kivtest::WriteText(Package() / "Resources" / "IgnorePreferences" / "ResourceLoadMode.txt", text);
    }

    // The first scene's start object: both components exist before either wakes (as when a
    // scene is built), KIVStarter's wake comes first and the second starter starts with the first
    // frame.
    template <class Second = QuillanStarter>
    Second* StartObject() {
        go = engine::SceneObject::Create("Start");
        // While the object is inactive, adding a component does not wake it. On an active object
        // KIVStarter would wake before the second starter was there.
        go->SetActive(false);
        kiv = go->AddComponent<KIVStarter>();
        Second* second = go->AddComponent<Second>();
        go->SetActive(true);
        // This one frame runs the second starter's start, so on return the load mode is settled
        // and the scripts are either started or their bundles requested.
        Frame();
        return second;
    }

    // Frames in real time until `done` holds (bundles load off the main thread).
    template <class F>
    bool FramesUntil(F done) {
        // The bound keeps a load that never finishes from hanging the test: after 1000 frames,
        // with at least 2 s spent sleeping, the wait gives up.
        for (int i = 0; i < 1000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more after the loop, so a condition met by the very last frame still counts.
        // `done` is therefore called repeatedly and should only look, not change anything.
        return done();
    }

    // Counts ordinary log lines that contain `part` anywhere. Pick a text that no other line
    // includes: "QuillanStarter Start" is also found in "QuillanStarter StartLua".
    int Lines(const std::string& part) const { return log->Count(engine::LogType::Log, part); }
    int LinesEndingWith(const std::string& suffix) const {
        int n = 0;
        for (const auto& e : log->Entries()) {
            // The console line may carry the colour tag around the text.
            const bool ends = e.message.ends_with(suffix) || e.message.ends_with(suffix + "</color>");
            // Adds 1 or 0. The "BundleLoaded" condition keeps other lines with the same ending
            // out: "ResourceCache.Instance.isLuaBundle=False" ends in "False" too, but reports no
            // load.
            n += ends && e.message.find("BundleLoaded") != std::string::npos;
        }
        return n;
    }

    // The sample package's packed script bundles, copied into this test's package.
    void CopySampleBundle(const std::string& name) {
        // The registry's name "luascripts/64/lunex" has neither the platform folder nor the
        // ".data" ending; on disk both are present. The Android folder goes with the RunOS chosen
        // in SetUp.
        const fs::path from = fs::path(kiv::app::DefaultPackageDir()) / "Android/luascripts/64" / (name + ".data");
        const fs::path to = Package() / "Android/luascripts/64" / (name + ".data");
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // Loose scripts where the editor's search folders look: the runtime's own and a bootstrap.
    void LooseScripts(const std::string& bootstrap) {
        // Call this at most once per test: the copy below does not overwrite, so a second call
        // would throw on the first runtime script already there.
        const fs::path assets = dir.path() / "project" / "Assets";
        const fs::path runtime = fs::path(KIV_TEST_DATA_DIR) / ".." / "src" / "lunex" / "lua";
        fs::create_directories(assets / "quillan-framework/Lunex/Lua");
        for (const auto& entry : fs::directory_iterator(runtime)) {
            fs::copy_file(entry.path(), assets / "quillan-framework/Lunex/Lua" / entry.path().filename());
        }
        // Below Scripts/Lua the path is "bootstrap/starter_lua.lua", the same name under which the
        // script is read from its bundle.
        kivtest::WriteText(assets / "Scripts/Lua/bootstrap/starter_lua.lua", bootstrap);
    }

    // Set anew by each StartObject call and not cleared when the object is destroyed. Both
    // pointers are valid only from StartObject until that object is destroyed; tests that start
    // several objects destroy `go` before the next one.
    engine::SceneObject* go = nullptr;
    KIVStarter* kiv = nullptr;
};

// Pins the order in which the start-up adds its components. A manager added, removed or moved
// there needs the same change in the list below.
TEST_F(Startup, WakeLogsFirstAndAddsTheManagersOnce) {
    auto* second = StartObject<CountingStarter>();
    ASSERT_TRUE(kiv->kiv_isRunning);
    const auto entries = log->Entries();
    ASSERT_FALSE(entries.empty());
    // Only the first entry is examined, so a line logged ahead of KIVStarter's own would fail here
    // even if "KIV Start" followed it.
    EXPECT_NE(entries.front().message.find("KIV Start"), std::string::npos);
    // One match is right only because CountingStarter replaces StartLua: the real one logs
    // "QuillanStarter StartLua", which contains this text as well.
    EXPECT_EQ(Lines("QuillanStarter Start"), 1);
    // The managers in the order they were added, each once; the registry's loaders follow.
    const std::vector<std::string> expected = {
        "Engine.Transform",        "Kiv.KIVStarter",               "Test.CountingStarter",
        "Framework.PerformanceDebugger",  // debug builds only
        "Framework.WWWImageCache",
        "Framework.NativeMgr",     "Kiv.SonraAudioMgr",
        "Framework.GameDevice",    "Framework.SnapshotTaker",      "Framework.AudioMgr",
        "Framework.OuterAudioMgr", "Framework.HttpConnection",
        "Framework.MainThreadRunner", "Framework.SocketMgr",       "Framework.CopyFileFromObbProcessor",
    };
    // Compares by index from the front, so the list is a prefix: components after the last
    // expected one are allowed, but one inserted in between shifts all that follow and fails.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        engine::Component* c = go->GetComponentAtIndex(static_cast<int>(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->GetType().FullName(), expected[i]) << i;
    }
    EXPECT_EQ(go->GetComponents<Framework::NativeMgr>().size(), 1u);
    EXPECT_EQ(engine::Application::targetFrameRate(), 36);
    EXPECT_EQ(engine::Application::sleepTimeout(), -1);
    // The script loader is made by the start-up itself, before and apart from the host, which this
    // starter never creates.
    EXPECT_NE(second->loader(), nullptr);
    // Called directly, without a real quit, to see that the handler alone clears the running flag.
    kiv->OnApplicationQuit();
    EXPECT_FALSE(kiv->kiv_isRunning);
}

// The load-mode text is obeyed only in the editor; elsewhere, or without the text, everything
// comes from bundles. The mode and the script source are separate settings: "resLoadMode=2" alone
// gives remote bundles for resources but loose scripts, since a text without isLuaBundle means
// false, while no text at all means true.
TEST_F(Startup, LoadModeRule) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no load-mode resource
        bool editor;
        ResourceLoadMode mode;
        bool fromBundles;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, false, ResourceLoadMode::AssetBundle, true},
        {"absent in the editor", std::nullopt, true, ResourceLoadMode::AssetBundle, true},
        {"0/0 outside the editor", "resLoadMode=0;isLuaBundle=0", false, ResourceLoadMode::AssetBundle, true},
        {"0/0 in the editor", "resLoadMode=0;isLuaBundle=0", true, ResourceLoadMode::Direct, false},
        {"2 alone in the editor", "resLoadMode=2", true, ResourceLoadMode::RemoteAssetBundle, false},
        {"1/1 in the editor", "resLoadMode=1;isLuaBundle=1", true, ResourceLoadMode::AssetBundle, true},
    };
    // Indexed by the enum's value, so the order must follow ResourceLoadMode: 0 Direct, 1
    // AssetBundle, 2 RemoteAssetBundle.
    const char* modeNames[] = {"Direct", "AssetBundle", "RemoteAssetBundle"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            LoadMode(*c.text);
        } else {
            // Removing a file that does not exist is no error, so this also works for the first
            // case, where no text has been written yet.
            fs::remove(Package() / "Resources" / "IgnorePreferences" / "ResourceLoadMode.txt");
        }
        // Without this the script bundles requested by an earlier case would still be registered,
        // and the cases with loose scripts would find them below.
        Framework::ResourceCache::Instance().ResetForTesting();
        // The lines are counted per case. Several cases log "resLoadMode=AssetBundle", and
        // together they would exceed the expected 1.
        log->Clear();
        engine::Application::SetIsEditor(c.editor);
        auto* starter = StartObject<CountingStarter>();
        EXPECT_EQ(starter->loadMode(), c.mode);
        EXPECT_EQ(starter->scriptsFromBundles(), c.fromBundles);
        EXPECT_EQ(Lines(std::string("ResourceCache.Instance.resLoadMode=") + modeNames[int(c.mode)]), 1);
        EXPECT_EQ(Lines(std::string("ResourceCache.Instance.isLuaBundle=") + (c.fromBundles ? "True" : "False")), 1);
        // Loose scripts start the host at once; bundles are requested instead.
        EXPECT_EQ(starter->starts, c.fromBundles ? 0 : 1);
        auto& cache = Framework::ResourceCache::Instance();
        // This lookup requests nothing itself, so an entry can only come from the start-up. No
        // bundle file was copied into the package, hence a hit shows that the bundle was asked
        // for, not that it loaded.
        EXPECT_EQ(cache.GetResourceNoLoadIfNotExists("luascripts/64/lunex") != nullptr, c.fromBundles);
        EXPECT_EQ(cache.GetResourceNoLoadIfNotExists("luascripts/64/bootstrap") != nullptr, c.fromBundles);
        engine::Object::DestroyImmediate(go);
    }
}

// Each case writes its branch, starts a new object and compares the path taken with the components
// present. The names are compared whole and with case: "develop" is mainland, while "Develop" and
// "tw/develop" are not.
TEST_F(Startup, BranchTest) {
    struct Case {
        const char* branch;
        KIVStarter::BranchPath path;
    };
    for (const Case& c : {Case{"develop", KIVStarter::BranchPath::Mainland}, Case{"hotfix/1", KIVStarter::BranchPath::Mainland},
                          Case{"tw/develop", KIVStarter::BranchPath::Other}, Case{"", KIVStarter::BranchPath::Other},
                          Case{"Develop", KIVStarter::BranchPath::Other}}) {
        SCOPED_TRACE(c.branch);
        Branch(c.branch);
        log->Clear();
        StartObject<CountingStarter>();
        EXPECT_EQ(kiv->branchPath(), c.path);
        // Mainland builds take the publisher's update path, whose local version is settled at wake.
        const bool mainland = c.path == KIVStarter::BranchPath::Mainland;
        EXPECT_EQ(go->GetComponents<BrivexUpdateMgr>().size(), mainland ? 1u : 0u);
        EXPECT_EQ(Lines("PackageSourceVersion:"), mainland ? 1 : 0);
        EXPECT_EQ(VmxManager::Exists(), c.path == KIVStarter::BranchPath::Mainland);
        // Destroying the object has to end the voice manager too: "tw/develop" comes after two
        // mainland cases and expects that VmxManager no longer exists.
        engine::Object::DestroyImmediate(go);
    }
    // The rule by itself, without a start-up. Near misses matter here: "release/1" is listed but
    // "release/2" is not, and a trailing blank makes "develop " a different name.
    for (const char* name : {"develop", "release/month-1", "release/weekly-1", "release/weekly-2", "release/1", "hotfix/1"}) {
        EXPECT_TRUE(KIVStarter::IsMainlandBranch(name)) << name;
    }
    for (const char* name : {"tw/develop", "", "develop ", "release/2", "jp/hotfix"}) {
        EXPECT_FALSE(KIVStarter::IsMainlandBranch(name)) << name;
    }
}

// A mainland build enables crash reporting at start-up: the hooks go in once.
TEST_F(Startup, MainlandBranchesInstallTheCrashHooksOnce) {
    Framework::OmrinAgent::ResetForTesting();  // earlier start-ups in this process installed them
    sdk::JavaClass::Reset();
    // These definitions follow the Reset so that it does not wipe them. Each method just returns
    // an empty result; what counts is the recorded call.
    for (const char* m : {"setGameType", "setSdkPackageName", "setSdkConfig"}) {
        sdk::JavaClass::DefineStatic(Framework::OmrinAgent::GAME_AGENT_CLASS, m, sdk::JavaKind::Void,
                                     [](const sdk::JavaArgs&) { return sdk::JavaResult{}; });
    }
    // Counts the recorded setSdkConfig calls, which stand for one installation of the hooks each.
    auto configs = [] {
        int n = 0;
        for (const auto& c : sdk::JavaClass::Calls()) n += c.method == "setSdkConfig";
        return n;
    };
    // Three start-ups in one process: "tw/develop" should add no call, "develop" one, and
    // "hotfix/1" none because the hooks are already in, which makes 1 in total.
    for (const char* branch : {"tw/develop", "develop", "hotfix/1"}) {
        Branch(branch);
        StartObject<CountingStarter>();
        engine::Object::DestroyImmediate(go);
    }
    EXPECT_EQ(configs(), 1);
    // Clears the installed state and the recorded calls, so that later tests do not inherit them.
    Framework::OmrinAgent::ResetForTesting();
    sdk::JavaClass::Reset();
}

// Only Android on a 32-bit processor gets the 32-bit scripts: ("Android", false) gives
// "luascripts/32/lunex". Every other case here gives 64, even ("Win32", false), whose name might
// suggest otherwise.
TEST_F(Startup, BundlePathsByProcessor) {
    struct Case {
        const char* os;
        bool is64;
        const char* bits;
    };
    for (const Case& c : {Case{"Android", false, "32"}, Case{"Android", true, "64"}, Case{"IOS", false, "64"},
                          Case{"Win32", false, "64"}, Case{"IOS", true, "64"}}) {
        const auto paths = QuillanStarter::BundlePathsFor(c.os, c.is64);
        EXPECT_EQ(paths.lunex, std::string("luascripts/") + c.bits + "/lunex") << c.os << c.is64;
        EXPECT_EQ(paths.bootstrap, std::string("luascripts/") + c.bits + "/bootstrap") << c.os << c.is64;
    }
}

TEST_F(Startup, BothSampleBundlesLoadAndStartTheScripts) {
    // Both copies must be made before StartObject, since its first frame already requests the
    // bundles.
    CopySampleBundle("lunex");
    CopySampleBundle("bootstrap");
    auto* starter = StartObject<CountingStarter>();
    ASSERT_TRUE(FramesUntil([&] { return starter->starts > 0; }));
    // Two bundles report back separately, yet the scripts start once: the start waits for both
    // rather than following each report.
    EXPECT_EQ(starter->starts, 1);
    EXPECT_EQ(Lines("QuillanStarter OnLunexBundleLoaded:resPath=luascripts/64/lunex,isSuccess=True"), 1);
    EXPECT_EQ(Lines("QuillanStarter OnBootstrapBundleLoaded:resPath=luascripts/64/bootstrap,isSuccess=True"), 1);
    ASSERT_TRUE(starter->_lunexRes && starter->_bootstrapRes);
    // Held by the registry and by the start-up.
    EXPECT_GE(starter->_lunexRes->RefCount(), 2);
    EXPECT_GE(starter->_bootstrapRes->RefCount(), 2);
    // The loader reads the bootstrap script out of its bundle.
    auto* loader = starter->loader();
    ASSERT_NE(loader, nullptr);
    // One loader serves both bundles: bootstrap scripts are asked for with their folder, the
    // runtime's own by bare file name.
    EXPECT_TRUE(loader->ReadFile("bootstrap/starter_lua.lua").has_value());
    EXPECT_TRUE(loader->ReadFile("lunex.lua").has_value());
}

TEST_F(Startup, FailingBootstrapBundleLeavesTheHostUncreated) {
    CopySampleBundle("lunex");  // no bootstrap bundle in this package
    // The real starter is used here, so that a mistaken start would show itself as a log line and
    // a LuaClient.
    auto* starter = StartObject<QuillanStarter>();
    ASSERT_TRUE(FramesUntil([&] { return Lines("OnBootstrapBundleLoaded") > 0; }));
    // The two loads may finish in either order. The extra frames let the other bundle report, and
    // give a wrongly triggered start time to appear before the checks that nothing happened.
    Frames(5);
    EXPECT_EQ(Lines("OnLunexBundleLoaded:resPath=luascripts/64/lunex,isSuccess=True"), 1);
    EXPECT_EQ(Lines("OnBootstrapBundleLoaded:resPath=luascripts/64/bootstrap,isSuccess=False"), 1);
    EXPECT_EQ(LinesEndingWith("False"), 1);
    // The bundle that did load stays held; the failure of the other one does not release it.
    EXPECT_TRUE(starter->_lunexRes);
    EXPECT_FALSE(starter->_bootstrapRes);
    EXPECT_EQ(Lines("QuillanStarter StartLua"), 0);
    EXPECT_EQ(Framework::LuaClient::Instance(), nullptr);
    EXPECT_EQ(go->GetComponent<Framework::LuaClient>(), nullptr);
}

// Loose scripts in the editor: the host starts at once and pauses reach the script global.
TEST_F(Startup, PausesReachTheScriptGlobal) {
    engine::Application::SetIsEditor(true);
    LoadMode("resLoadMode=0;isLuaBundle=0");
    // The script stores each argument as text, so the order and the values of the calls can both
    // be compared afterwards.
    LooseScripts("pauses = {}\nfunction _KIV_Handle_OnApplicationPause(front) pauses[#pauses + 1] = tostring(front) end\n");
    auto* starter = StartObject<QuillanStarter>();
    ASSERT_NE(Framework::LuaClient::Instance(), nullptr) << starter->searchPaths().size();
    lunex::LuaState& L = Framework::LuaClient::GetMainState();
    // The flag is turned round on its way: OnApplicationPause(true) means not in front, so the
    // script receives false, and the following resume gives it true.
    kiv->OnApplicationPause(true);
    EXPECT_FALSE(kiv->kiv_isFront);
    kiv->OnApplicationPause(false);
    EXPECT_TRUE(kiv->kiv_isFront);
    L.DoString("result = table.concat(pauses, ',')");
    auto result = L.GetGlobalTable("pauses");
    ASSERT_TRUE(result);
    // The comparison runs inside the script state; assert's second argument puts the list actually
    // received into the error message.
    L.DoString("assert(table.concat(pauses, ',') == 'false,true', table.concat(pauses, ','))");
}

// A global that is missing at the first pause is not remembered as missing. The handler stays
// empty, the next call looks it up again, and once found it is kept.
TEST_F(Startup, PauseWithoutGlobalLooksAgainLater) {
    engine::Application::SetIsEditor(true);
    LoadMode("resLoadMode=0;isLuaBundle=0");
    LooseScripts("calls = 0\n");
    StartObject<QuillanStarter>();
    ASSERT_NE(Framework::LuaClient::Instance(), nullptr);
    lunex::LuaState& L = Framework::LuaClient::GetMainState();
    kiv->OnApplicationPause(true);
    EXPECT_FALSE(kiv->g_Handle_OnApplicationPause);
    L.DoString("function _KIV_Handle_OnApplicationPause(front) calls = calls + 1 end");
    kiv->OnApplicationPause(false);
    EXPECT_TRUE(kiv->g_Handle_OnApplicationPause);
    // One call, not two: the pause that found no handler is not delivered later.
    L.DoString("assert(calls == 1, 'calls ' .. calls)");
}

TEST_F(Startup, PauseBeforeTheStateExistsChangesNothing) {
    StartObject<CountingStarter>();  // bundles requested, none there: no host
    ASSERT_EQ(Framework::LuaClient::Instance(), nullptr);
    // False is the telling argument. With a script state it would set kiv_isFront to true, as in
    // the pause test above, whereas true would leave the flag false either way and prove nothing.
    kiv->OnApplicationPause(false);
    EXPECT_FALSE(kiv->kiv_isFront);
    EXPECT_FALSE(kiv->g_Handle_OnApplicationPause);
}

// The bundled sample package as kiv-client runs it, twice: the start-up's lines, both bundles,
// the bootstrap script's own lines each second, its quit and the launch counter.
class SampleRun : public kivtest::ClientRun {};

TEST_F(SampleRun, StartsEndToEndAndCountsLaunches) {
    kiv::app::ClientOptions options;
    // Only the data folder is chosen; the package is left at its default, which the
    // streamingAssetsPath check further down confirms.
    options.data = dir.str() + "/data";
    // Real time: the bundles load on worker threads while frames run.
    options.seconds = 1;
    ASSERT_EQ(kiv::app::RunClient(options), 0);
    // Each text must match exactly one line. "QuillanStarter Start" therefore carries its closing
    // colour tag, as it would otherwise match the "QuillanStarter StartLua" line too.
    for (const char* line : {"KIV Start", "QuillanStarter Start</color>", "ResourceCache.Instance.resLoadMode=AssetBundle",
                             "ResourceCache.Instance.isLuaBundle=True",
                             "OnLunexBundleLoaded:resPath=luascripts/64/lunex,isSuccess=True",
                             "OnBootstrapBundleLoaded:resPath=luascripts/64/bootstrap,isSuccess=True",
                             "QuillanStarter StartLua", "[bootstrap] branch=tw/develop", "[bootstrap] launch 1", "[bootstrap] started",
                             "[bootstrap] second 1", "[bootstrap] waited 0.5 s", "[bootstrap] quitting after 1 s",
                             "[bootstrap] greeting: Hello from the sample package",
                             "[bootstrap] path over the field: 3,2 6,0", "[bootstrap] route to scene 300: 3 1",
                             "[bootstrap] icon shown: 16x16", "[bootstrap] snapshot 1280x720 saved to snapshot.jpg",
                             "[bootstrap] OnApplicationQuit called"}) {
        EXPECT_EQ(Lines(line), 1) << line;
    }
    // The script quits after one second, so a second tick would mean that the quit was late or
    // ignored.
    EXPECT_EQ(Lines("[bootstrap] second 2"), 0);
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "quillan.log"));
    engine::Texture2D snapshot;
    // Decoding the file shows that the snapshot is a complete image, not merely that a file of
    // that name was written.
    EXPECT_TRUE(snapshot.LoadImage(kivtest::ReadBinaryFile(dir.path() / "data" / "snapshot.jpg")));
    EXPECT_EQ(snapshot.width(), 1280);
    EXPECT_EQ(engine::Application::streamingAssetsPath(), kiv::app::DefaultPackageDir());
    // A first start: the package's version becomes the local version record.
    const auto record = kivtest::ReadBinaryFile(dir.path() / "data" / "StreamingAssets" / "Android" / "version");
    // Compared as exact text, so the order of the fields and the absence of blanks are part of the
    // expectation.
    EXPECT_EQ(std::string(record.begin(), record.end()),
              R"({"version":"1.0.0","zoneId":0,"review":false,"loginUrl":"","force":0})");
    EXPECT_EQ(Lines("VersionMgr::LoadLocalVersionCode() - Client version code: 1.0.0"), 1);
    EXPECT_EQ(Lines("PackageSourceVersion:"), 0) << "the sample stays on the own update path";

    Reset();
    // The same options mean the same data folder, so the launch count is carried over from the
    // first run and reaches 2.
    ASSERT_EQ(kiv::app::RunClient(options), 0);
    EXPECT_EQ(Lines("[bootstrap] launch 2"), 1);
}

// The sample package built for a mainland branch: the start-up adds the publisher update path's
// component, settles the local resource version, and adds the server-directory manager, which
// starts the cloud SDK and its directory client; no error line, and the build's
// game key appears in no log line and no log file.
TEST_F(SampleRun, AMainlandBuildStartsTheDirectoryManager) {
    // The test edits the package, so it works on a copy and leaves the shared sample as it is for
    // other tests.
    const fs::path package = dir.path() / "package";
    fs::copy(kiv::app::DefaultPackageDir(), package, fs::copy_options::recursive);
    const fs::path gameConst = package / "Resources" / "IgnorePreferences" / "GameConst.txt";
    std::string text = kivtest::ReadText(gameConst);
    const std::string from = "gameConfigBranchName=tw/develop";
    // Must stop the test here: with the text not found, the replace below would be given npos as
    // its position and throw.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "gameConfigBranchName=hotfix/1");
    kivtest::WriteText(gameConst, text);
    // The publisher's update path starts from the package's resource version.
    kivtest::WriteText(package / "Resources" / "brivex_source_version.txt", R"({"version":"1.0.3.0"})");
    sdk::NativeStandIns::Reset();
    // The build configuration of this package, also after an earlier run in this process.
    engine::Application::SetStreamingAssetsPath(package.string());
    Framework::GameConstParser::Instance().ReLoadFile();

    kiv::app::ClientOptions options;
    options.package = package.string();
    options.data = dir.str() + "/data";
    options.seconds = 1;
    ASSERT_EQ(kiv::app::RunClient(options), 0);
    EXPECT_EQ(Lines("[bootstrap] branch=hotfix/1"), 1);
    EXPECT_EQ(Lines("[bootstrap] OnApplicationQuit called"), 1);
    EXPECT_EQ(sdk::NativeStandIns::Calls("halvane_init").size(), 1u);
    int qdirs = 0;
    for (const auto& call : sdk::NativeStandIns::Calls("addPlatformObject")) {
        // The blank in front makes the name a whole last word of the detail, so a longer name that
        // merely ends in "Halvane.Qdir" is not counted.
        qdirs += call.detail.ends_with(" Halvane.Qdir");
    }
    EXPECT_EQ(qdirs, 1);
    EXPECT_EQ(Lines("PackageSourceVersion:1.0.3.0"), 1);
    // The voice-chat manager started the SDK's Java part and polls the voice library each frame.
    EXPECT_TRUE(QuorrelMobileGaming::ZavSDKInit::inited);
    // More than one poll tells the per-frame polling from a single call at start; the exact number
    // depends on how many frames fit into the run.
    EXPECT_GT(VmxTest_PollCount(), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);

    const auto config = Framework::NimbraConfigMgr::ConfigFor("hotfix/1", Framework::EGameConfigUrlType::Dev);
    ASSERT_NE(config, nullptr);
    const std::string& key = config->GameKey();
    // An empty key would be found at position 0 of every line, so the searches below only mean
    // something for a key with content.
    ASSERT_FALSE(key.empty());
    for (const auto& e : log->Entries()) EXPECT_EQ(e.message.find(key), std::string::npos) << e.message;
    // Looks at the log files directly in the data folder, such as quillan.log; subfolders are not
    // entered.
    for (const auto& file : fs::directory_iterator(dir.path() / "data")) {
        if (file.path().extension() == ".log") {
            EXPECT_EQ(kivtest::ReadText(file.path()).find(key), std::string::npos) << file.path();
        }
    }
    sdk::NativeStandIns::Reset();
}

// Known colour tags are dropped for plain output or become escape sequences for a terminal:
// "#00ff00" turns into red 0, green 255, blue 0, and "green" into code 32, with the closing tag as
// the reset. Whatever is not a complete, known colour tag stays as typed, such as "<b>",
// "<color=nonsense>" or a tag cut off before its ">".
TEST(ClientConsole, ColourTagsStrippedOrTurnedIntoTerminalColours) {
    struct Case {
        const char* in;
        const char* plain;
        const char* ansi;
    };
    for (const Case& c : {
             Case{"<color=#00ff00>KIV Start</color>", "KIV Start", "\x1b[38;2;0;255;0mKIV Start\x1b[0m"},
             Case{"<color=green>ok</color> -> path:x", "ok -> path:x", "\x1b[32mok\x1b[0m -> path:x"},
             Case{"no tags <b>kept</b>", "no tags <b>kept</b>", "no tags <b>kept</b>"},
             Case{"<color=nonsense>x", "<color=nonsense>x", "<color=nonsense>x"},
             Case{"<color=#00ff0", "<color=#00ff0", "<color=#00ff0"},
         }) {
        EXPECT_EQ(kiv::app::RenderColourTags(c.in, false), c.plain) << c.in;
        EXPECT_EQ(kiv::app::RenderColourTags(c.in, true), c.ansi) << c.in;
    }
}

}  // namespace

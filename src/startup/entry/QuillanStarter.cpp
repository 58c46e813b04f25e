/*
 * Brings the client from the first scene to running scripts. Start first calls InitFramework,
 * which sets up the managers, the script loader and the resource cache and decides where scripts
 * come from. Without script bundles StartLua follows at once; with them two bundle requests go
 * out, and their callbacks meet in OnBundleLoaded, which calls StartLua when both bundles are
 * held. StartLua then builds the search folders and hands them to the script host with the
 * bootstrap script.
 */
#include "startup/entry/QuillanStarter.h"

#include <utility>

#include "audio/AudioMgr.h"
#include "audio/OuterAudioMgr.h"
#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "net/HttpConnection.h"
#include "net/SocketMgr.h"
#include "resources/CopyFileFromObbProcessor.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"
#include "resources/SnapshotTaker.h"
#include "startup/GameConstParser.h"
#include "startup/GameDevice.h"
#include "startup/LuaClient.h"
#include "startup/LuaConst.h"
#include "startup/LuaResLoader.h"
#include "startup/OSDef.h"

namespace Kiv {

using Framework::CLogger;
using Framework::FileUtils;
using Framework::ResourceLoadMode;

namespace {
// Text for the log; a value outside the cases falls back to "AssetBundle".
const char* ModeName(ResourceLoadMode mode) {
    switch (mode) {
        case ResourceLoadMode::Direct: return "Direct";
        case ResourceLoadMode::AssetBundle: return "AssetBundle";
        case ResourceLoadMode::RemoteAssetBundle: return "RemoteAssetBundle";
    }
    return "AssetBundle";
}
const char* BoolText(bool value) { return value ? "True" : "False"; }
}  // namespace

// Both conditions must hold for the 32-bit pair: "Android" with 4-byte pointers gets it, while
// "IOS" gets the 64-bit pair whatever the pointer size.
QuillanStarter::ScriptBundlePaths QuillanStarter::BundlePathsFor(const std::string& runOS, bool is64Cpu) {
    if (runOS == Framework::OSDef::Android && !is64Cpu) {
        return {FileUtils::LunexScripts_32, FileUtils::BootstrapScripts_32};
    }
    return {FileUtils::LunexScripts_64, FileUtils::BootstrapScripts_64};
}

// Defined here because the header merely forward-declares LuaFileLoader, and the unique_ptr member
// needs the complete type wherever it may have to delete the loader.
QuillanStarter::QuillanStarter() = default;
QuillanStarter::~QuillanStarter() = default;

void QuillanStarter::Start() {
    CLogger::ForceLog("QuillanStarter Start", "#00ff00");
    InitFramework();

    // This flag is set by InitFramework, so the test has to come after that call.
    if (!scriptsFromBundles_) {
        StartLua();
        return;
    }
    const ScriptBundlePaths paths = BundlePathsFor(Framework::OSDef::RunOS, Framework::OSDef::is64Cpu);
    auto& cache = Framework::ResourceCache::Instance();
    // The two requests may complete in either order; nothing here waits for the first before
    // asking for the second.
    cache.GetResource(paths.lunex, Framework::ResourceListener::CompleteHandler(this, &QuillanStarter::OnLunexBundleLoaded),
                      Framework::ResourceType::ASSET_BUNDLE, false);
    cache.GetResource(paths.bootstrap,
                      Framework::ResourceListener::CompleteHandler(this, &QuillanStarter::OnBootstrapBundleLoaded),
                      Framework::ResourceType::ASSET_BUNDLE, false);
}

void QuillanStarter::InitFramework() {
    engine::Application::SetSleepTimeout(-1);
    engine::Application::SetTargetFrameRate(Framework::OSDef::RunOS == Framework::OSDef::IOS ? 30 : 36);
    FileUtils::Init();
    CLogger::Init();

    engine::SceneObject& go = sceneObject();
    Framework::SceneNodeUtil::AddComponentOnce<Framework::GameDevice>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::SnapshotTaker>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::AudioMgr>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::OuterAudioMgr>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::HttpConnection>(&go);
    // Before any worker thread exists, so that workers only ever read an existing instance.
    Framework::SceneNodeUtil::AddComponentOnce<Framework::MainThreadRunner>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::SocketMgr>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::NativeMgr>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::CopyFileFromObbProcessor>(&go);

    // Constructing the loader makes it the runtime's current one; the flags below are its.
    auto loader = std::make_unique<Framework::LuaResLoader>();
    // Keeps the derived type at hand: loader_ holds the base class, which has no beUseOutText to
    // set further down. The reference stays valid because the move hands over the pointer, not the
    // object.
    Framework::LuaResLoader& resLoader = *loader;
    loader_ = std::move(loader);

    const auto choice = Framework::ResourceLoadModeParser::ChooseFromBuiltIn();
    loadMode_ = choice.mode;
    scriptsFromBundles_ = choice.isLuaBundle;

    auto& cache = Framework::ResourceCache::Instance();
    cache.EnableVantorCachingCompression(false);
    cache.Init(&go, loadMode_, false);
    // The load mode and the script source are separate choices, so the cache is told about script
    // bundles on top of the mode given to Init.
    cache.SetIsLuaBundle(scriptsFromBundles_);

    // Loose text scripts need the game constant and a process outside the editor. The same value
    // later decides whether StartLua adds the loose folder, so loader and search paths agree.
    useOutText_ = Framework::GameConstParser::Instance().gameLuaFromText() && !engine::Application::isEditor();
    resLoader.beUseOutText = useOutText_;

    CLogger::ForceLog(std::string("ResourceCache.Instance.resLoadMode=") + ModeName(cache.resLoadMode()), "#ffffff");
    CLogger::ForceLog(std::string("ResourceCache.Instance.isLuaBundle=") + BoolText(cache.isLuaBundle()), "#ffffff");
}

void QuillanStarter::OnBundleLoaded(const std::shared_ptr<Framework::Resource>& res, const char* what,
                                    const char* bundleName, std::shared_ptr<Framework::Resource>& slot) {
    const bool ok = res != nullptr && res->IsSuccess();
    CLogger::ForceLog(std::string("QuillanStarter ") + what + ":resPath=" + (res ? res->ResPath() : std::string()) +
                          ",isSuccess=" + BoolText(ok),
                      "#ffffff");
    // A failed bundle is not retried: the client stays on the first scene without scripts.
    if (!ok) return;
    // Filling the slot marks this bundle as arrived and keeps the resource for the run; Retain
    // adds this component's own hold.
    slot = res;
    res->Retain();
    // The bundle is added before the start check below, so the loader knows both bundles when the
    // first script is read. The names "lunex" and "bootstrap" are the ones
    // LuaResLoader::GetLuaBundleName yields.
    if (loader_) loader_->AddSearchBundle(bundleName, res->assetBundle());
    // Whichever bundle arrives second passes this test; after a failure one slot stays empty and
    // the scripts do not start.
    if (_lunexRes && _bootstrapRes) StartLua();
}

void QuillanStarter::OnLunexBundleLoaded(std::shared_ptr<Framework::Resource> res) {
    OnBundleLoaded(res, "OnLunexBundleLoaded", "lunex", _lunexRes);
}

void QuillanStarter::OnBootstrapBundleLoaded(std::shared_ptr<Framework::Resource> res) {
    OnBundleLoaded(res, "OnBootstrapBundleLoaded", "bootstrap", _bootstrapRes);
}

void QuillanStarter::StartLua() {
    CLogger::ForceLog("QuillanStarter StartLua", "#ffffff");
    searchPaths_.clear();
    // The loose folder goes first in the list, ahead of the three built-in script folders, and is
    // present just when loose text is enabled.
    if (useOutText_) searchPaths_.push_back(FileUtils::LocalResRootPath() + "Scripts/Lua");
    searchPaths_.push_back(Framework::LuaConst::GetFullPath(Framework::LuaConst::lunexDir));
    searchPaths_.push_back(Framework::LuaConst::GetFullPath(Framework::LuaConst::frameworkLuaDir));
    searchPaths_.push_back(Framework::LuaConst::GetFullPath(Framework::LuaConst::luaDir));

    engine::SceneObject& go = sceneObject();
    go.AddComponent<Framework::LuaClient>();
    // The client is fetched through its static instance rather than AddComponent's result, so a
    // host that did not set itself up shows as null here.
    Framework::LuaClient* client = Framework::LuaClient::Instance();
    if (client == nullptr) {
        CLogger::LogError("QuillanStarter StartLua: the script host did not start");
        return;
    }
    // A missing bootstrap script or a script error stops the start here, with the runtime's
    // error in the log; the client keeps running without scripts.
    try {
        client->Init(searchPaths_, kBootstrapScript);
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("QuillanStarter StartLua: ") + e.what());
    }
}

}  // namespace Kiv

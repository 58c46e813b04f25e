#include "startup/entry/KIVStarter.h"

#include <array>
#include <string>

#include "audio/SonraAudioMgr.h"
#include "cloud/QDirMgr.h"
#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/NativeMgr.h"
#include "engine/Application.h"
#include "engine/SceneObject.h"
#include "lunex/DebugLog.h"
#include "lunex/LuaState.h"
#include "platform/OmrinAgent.h"
#include "platform/PerformanceDebugger.h"
#include "resources/FileUtils.h"
#include "resources/WWWImageCache.h"
#include "startup/CSGameUtils.h"
#include "startup/GameConstParser.h"
#include "startup/LanguageMgr.h"
#include "startup/LuaClient.h"
#include "update/BrivexUpdateMgr.h"
#include "update/BrivexUtils.h"
#include "update/InGameUpdateMgr.h"
#include "update/VersionMgr.h"
#include "voice/VmxManager.h"

namespace Kiv {

namespace {
constexpr std::array<std::string_view, 6> kMainlandBranches = {
    "develop", "release/month-1", "release/weekly-1", "release/weekly-2", "release/1", "hotfix/1",
};
}  // namespace

bool KIVStarter::IsMainlandBranch(std::string_view branchName) {
    for (std::string_view name : kMainlandBranches) {
        if (name == branchName) return true;
    }
    return false;
}

void KIVStarter::Awake() {
    kiv_isRunning = true;
    Framework::CLogger::ForceLog("KIV Start", "#00ff00");
    if (engine::Application::isDebugBuild()) {
        auto* overlay = Framework::SceneNodeUtil::AddComponentOnce<Framework::PerformanceDebugger>(&sceneObject());
        overlay->bRun = true;
        overlay->fontSize = 16;
        overlay->yOffset = 90;
    }
    Framework::FileUtils::Init();

    engine::SceneObject& go = sceneObject();
    Framework::SceneNodeUtil::AddComponentOnce<Framework::WWWImageCache>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<Framework::NativeMgr>(&go);
    Framework::SceneNodeUtil::AddComponentOnce<SonraAudioMgr>(&go);

    // The voice audio of the current language is an in-game download that a clean-up of the local
    // resources spares: needs the local root that FileUtils::Init set above.
    const std::string audioDir = Framework::LanguageMgr::Instance().GetGameAssetPathWithLanguageTypeName(
        Framework::GameConstParser::Instance().gameConfigLanguageType(), "audioout");
    Framework::InGameUpdate::InGameUpdateMgr::Instance().AddInGameUpdateResDir(audioDir);

    // Mainland builds enable crash reporting and the publisher's managers; every other build
    // loads the local package version instead. The managers of either side join with their
    // subsystems.
    branchPath_ = IsMainlandBranch(CSGameUtils::GetCurrentBranchName()) ? BranchPath::Mainland : BranchPath::Other;
    // Script errors printed through "nprintError" go to the crash-report service once; it drops
    // them itself until it is initialised.
    lunex::ErrorPrint::SetReportHook([](const std::string& text) { Framework::OmrinBridge::ReportLuaError(text); });
    if (branchPath_ == BranchPath::Mainland) {
        Framework::OmrinAgent::EnableExceptionHandler();
        Framework::SceneNodeUtil::AddComponentOnce<BrivexUpdateMgr>(&go);
        Framework::SceneNodeUtil::AddComponentOnce<QDirMgr>(&go);
        Framework::SceneNodeUtil::AddComponentOnce<VmxManager>(&go);
        // Settles the local resource version against the package's before anything reads a
        // resource; the scripts ask for it again when they update.
        BrivexUtils::Instance().GetSourceVersion();
    }
    // The version manager answers path resolution's "is there a hot-updated copy" on every branch.
    auto& versions = Framework::HotUpdate::VersionMgr::Instance();
    if (branchPath_ == BranchPath::Other) versions.LoadLocalVersionCode();
}

void KIVStarter::OnApplicationPause(bool pause) {
    if (!kiv_isRunning) return;
    Framework::LuaClient* client = Framework::LuaClient::Instance();
    lunex::LuaState* state = client != nullptr ? client->luaState() : nullptr;
    if (state == nullptr || state->IsDisposed()) return;
    kiv_isFront = !pause;
    if (!g_Handle_OnApplicationPause) g_Handle_OnApplicationPause = state->GetGlobalFunction(kPauseHandlerName);
    if (g_Handle_OnApplicationPause) {
        // A script error here is the script's; it must not stop the engine's pause handling.
        try {
            g_Handle_OnApplicationPause->Invoke<void>(kiv_isFront);
        } catch (const std::exception& e) {
            Framework::CLogger::LogError(std::string(kPauseHandlerName) + ": " + e.what());
        }
    }
}

void KIVStarter::OnApplicationQuit() { kiv_isRunning = false; }

void KIVStarter::OnDestroy() {
    // The hold goes with the state, which the script host disposes.
    g_Handle_OnApplicationPause.reset();
}

}  // namespace Kiv

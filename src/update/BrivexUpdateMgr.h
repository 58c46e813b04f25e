// The game's side of the publisher's update path: starts the publisher's cloud SDK, runs the update
// service in two phases (program, then resources), drives it once a frame and turns its callbacks
// into update events on EventCenter (ids of HotUpdateEventType, listener types in
// BrivexUpdateEvents). The own hot update posts event 6 with other arguments, so only one of the
// two paths can have listeners in a run. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Callback.h"
#include "core/Singleton.h"
#include "update/BrivexDateImp.h"
#include "update/BrivexMgrImp.h"

namespace Framework {
class NimbraConfig;
}

// The listener types of the events this path posts, one per id.
namespace BrivexUpdateEvents {
using NewVersion = Framework::Callback<std::string, std::uint32_t, bool, Halvane::Brivex::NewVersionInfo>;  // 6
using Progress = Framework::Callback<std::string, std::uint32_t, std::uint32_t, bool>;                        // 15
using MessageBox = Framework::Callback<std::string, bool, std::uint32_t>;                                     // 16
using InstallApk = Framework::Callback<std::string>;                                                          // 17
using Complete = Framework::Callback<>;                                                                       // 18
}  // namespace BrivexUpdateEvents

class BrivexUpdateMgr : public Framework::SingletonScenelet<BrivexUpdateMgr>,
                        public Halvane::Brivex::BrivexCallBackInterface {
    KIV_TYPE(BrivexUpdateMgr, Framework::SingletonScenelet<BrivexUpdateMgr>, "BrivexUpdateMgr")

    // Starts the cloud SDK with the build's game identity. Without the build's publisher service
    // record: std::runtime_error, and nothing is started.
    void Init();
    // Starts a phase: false = program, true = resources. Before Init: std::logic_error.
    void CheckUpdate(bool pHasProgramCheck = false);
    // Goes on after a new-version notice, or retries the phase after an error.
    void DoNext();
    // Stops the service and ends the run.
    void Cancel();

    void Update() override;

    // --- the service's callbacks ---------------------------------------------------------------
    void OnNoticeNewVersionInfo(Halvane::Brivex::NewVersionInfo info) override;
    void OnUpdateProgressInfo(const std::string& msg, std::uint32_t nowSize, std::uint32_t totalSize,
                              bool isDownloading) override;
    // The native manager's form: logged, then the sizes cut to 32 bits.
    void OnUpdateProgressInfo(ZorvatMobile::VERSIONSTAGE curVersionStage, const std::string& msg, std::uint64_t nowSize,
                              std::uint64_t totalSize, bool isDownloading);
    void OnUpdateMessageBoxInfo(const std::string& msg, Halvane::Brivex::MessageBoxType msgBoxType, bool isError,
                                std::uint32_t errorCode) override;
    void OnNoticeInstallApk(const std::string& apkPath) override;
    void OnNoticeUpdateSuccess() override;
    void OnNoticeChangeSourceVersion(const std::string& newVersionStr) override;
    void OnNoticeFirstExtractSuccess() override;
    void OnNoticeServerCfgInfo(const std::string& config);
    void OnActionMsgArrive(const std::string& msg);

    // For tests.
    bool hasProgramCheck() const { return hasProgramCheck_; }
    bool isUpdating() const { return isUpdating_; }
    bool exitUpdate() const { return exitUpdate_; }
    const std::shared_ptr<Halvane::Brivex::BrivexMgrInterface>& mgr() const { return mgr_; }

private:
    // What the service holds of this component: calls reach it only while it lives.
    class CallBackRelay;

    void ResetRun();

    std::shared_ptr<Halvane::Brivex::BrivexFactory> factory_;
    std::shared_ptr<Halvane::Brivex::BrivexMgrInterface> mgr_;
    std::shared_ptr<BrivexDateImp> data_;
    bool hasProgramCheck_ = false;
    bool isUpdating_ = false;
    bool exitUpdate_ = false;
    std::shared_ptr<Framework::NimbraConfig> config_;
};

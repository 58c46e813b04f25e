/*
 * Runs one update phase at a time: CheckUpdate builds and starts a service, Update drives it each
 * frame, and its callbacks come back through CallBackRelay to be logged and posted as events. Init
 * must have run first. A program phase that finds nothing newer starts the resource phase from
 * inside its callback. The callbacks that end a run only set exitUpdate_, and Update stops the
 * service once the drive step is over.
 */
#include "update/BrivexUpdateMgr.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "cloud/Halvane.h"
#include "core/CLogger.h"
#include "core/EventCenter.h"
#include "engine/Object.h"
#include "startup/NimbraConfig.h"
#include "update/BrivexUtils.h"
#include "update/HotUpdateDefs.h"

using Framework::CLogger;
using Framework::EventCenter;
using Framework::HotUpdate::HotUpdateEventType;
using namespace Halvane::Brivex;

namespace {

int Id(HotUpdateEventType type) { return static_cast<int>(type); }

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

std::string FloatText(float value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

const char* BoxTypeName(MessageBoxType type) {
    switch (type) {
        case MessageBoxType::MessageBoxType_Normal:
            return "MessageBoxType_Normal";
        case MessageBoxType::MessageBoxType_Retry:
            return "MessageBoxType_Retry";
    }
    // Reached only by a value outside the named enumerators.
    return "MessageBoxType_Unknown";
}

}  // namespace

// The service is given a shared_ptr to its callback object. This small object can be owned that
// way, while the component's own lifetime stays apart from it. owner_ is asked again on each call,
// and a callback that comes after the component has gone is dropped.
class BrivexUpdateMgr::CallBackRelay final : public BrivexCallBackInterface {
public:
    explicit CallBackRelay(BrivexUpdateMgr* owner) : owner_(owner) {}

    void OnNoticeNewVersionInfo(NewVersionInfo info) override {
        if (auto* m = owner_.Get()) m->OnNoticeNewVersionInfo(std::move(info));
    }
    void OnUpdateProgressInfo(const std::string& msg, std::uint32_t nowSize, std::uint32_t totalSize,
                              bool isDownloading) override {
        if (auto* m = owner_.Get()) m->OnUpdateProgressInfo(msg, nowSize, totalSize, isDownloading);
    }
    void OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType type, bool isError, std::uint32_t code) override {
        if (auto* m = owner_.Get()) m->OnUpdateMessageBoxInfo(msg, type, isError, code);
    }
    void OnNoticeInstallApk(const std::string& apkPath) override {
        if (auto* m = owner_.Get()) m->OnNoticeInstallApk(apkPath);
    }
    void OnNoticeUpdateSuccess() override {
        if (auto* m = owner_.Get()) m->OnNoticeUpdateSuccess();
    }
    void OnNoticeChangeSourceVersion(const std::string& version) override {
        if (auto* m = owner_.Get()) m->OnNoticeChangeSourceVersion(version);
    }
    void OnNoticeFirstExtractSuccess() override {
        if (auto* m = owner_.Get()) m->OnNoticeFirstExtractSuccess();
    }

private:
    engine::Ref<BrivexUpdateMgr> owner_;
};

void BrivexUpdateMgr::Init() {
    std::shared_ptr<Framework::NimbraConfig> config = Framework::NimbraConfigMgr::Instance().GetConfig();
    if (!config) {
        throw std::runtime_error("BrivexUpdateMgr.Init: this build has no publisher service record, so the update "
                                 "service cannot start");
    }
    // Set only after the null test, because CheckUpdate takes a non-null config_ as the sign that
    // Init has run.
    config_ = std::move(config);
    // The game key goes to the SDK's start-up record and nowhere else.
    Halvane::IHalvane::Instance().Initialize(
        std::make_shared<Halvane::InitializeInfo>(config_->GameId(), config_->GameKey()));
    Halvane::IHalvane::Instance().SetLogger(Halvane::LogPriority::Info, nullptr);
}

void BrivexUpdateMgr::CheckUpdate(bool pHasProgramCheck) {
    if (!config_) throw std::logic_error("BrivexUpdateMgr.CheckUpdate: Init has not run");
    // The resource phase starts from inside a callback of the program phase: the earlier service
    // is let go here, and the frame step that is driving it keeps it until its step returns.
    ResetRun();
    // Must follow ResetRun, which clears it. It selects the phase below and later tells
    // OnNoticeNewVersionInfo which phase has reported.
    hasProgramCheck_ = pHasProgramCheck;
    factory_ = std::make_shared<BrivexFactory>();
    data_ = std::make_shared<BrivexDateImp>();
    mgr_ = factory_->CreateBrivexMgr(std::make_shared<CallBackRelay>(this), data_);

    UpdateInitInfo info;
    info.updateInitType =
        hasProgramCheck_ ? UpdateInitType::UpdateInitType_OnlySource : UpdateInitType::UpdateInitType_OnlyProgram;
    info.gameUpdateUrl = config_->GameUpdateUrl();
    info.updateChannelId = config_->UpdateChannelId();
    info.grayUpdate = false;
    // A service that cannot start says so in its own error line and stays silent.
    mgr_->InitUpdateMgr(info, false, StringInitType::Chinese);
    mgr_->StartUpdateService();
    // Set last: if a call above throws, this stays false and Update does not drive the service.
    isUpdating_ = true;
}

// Does nothing when no run is active.
void BrivexUpdateMgr::DoNext() {
    if (mgr_) mgr_->Continue();
}

void BrivexUpdateMgr::Cancel() {
    if (!mgr_) return;
    // Held: a callback inside the stop may start another phase.
    const auto mgr = mgr_;
    mgr->StopUpdateService();
    // Also lets go of a phase that a callback started during the stop, so no run is left when
    // Cancel returns.
    ResetRun();
}

// Lets go of the service without stopping it; Cancel and Update call StopUpdateService beforehand.
// config_ stays because the next CheckUpdate needs it, and data_ stays until that call replaces
// it.
void BrivexUpdateMgr::ResetRun() {
    exitUpdate_ = false;
    hasProgramCheck_ = false;
    isUpdating_ = false;
    factory_.reset();
    mgr_.reset();
}

void BrivexUpdateMgr::Update() {
    if (isUpdating_ && mgr_) {
        // The callbacks run inside the drive step and may replace or drop the service: it and its
        // factory stay alive until the step has returned.
        const auto factory = factory_;
        const auto mgr = mgr_;
        mgr->DriveUpdateService();
    }
    // Reads the members again, since the drive step may have changed them. If a callback in it
    // called CheckUpdate(true), exitUpdate_ is false and mgr_ is the new service, which is then
    // first driven in the next frame. Stopping here also keeps StopUpdateService out of the
    // service's own callback.
    if (exitUpdate_ && isUpdating_ && mgr_) {
        const auto mgr = mgr_;
        mgr->StopUpdateService();
        ResetRun();
    }
}

// Has three outcomes: nothing newer in the resource phase ends the run, nothing newer in the
// program phase starts the resource phase, and a newer version is only announced. After the
// announcement, the service goes on when DoNext is called.
void BrivexUpdateMgr::OnNoticeNewVersionInfo(NewVersionInfo info) {
    if (info.isCurrentNewest) {
        if (hasProgramCheck_) {
            CLogger::Log("当前已是最新资源版本，更新结束");
            // Set before the broadcast: a listener may call CheckUpdate, which clears the flag for
            // its new run. Set afterwards, it would make Update stop that new run.
            exitUpdate_ = true;
            EventCenter::Broadcast(Id(HotUpdateEventType::HotUpdateComplete));
        } else {
            CLogger::Log("当前已是最新应用版本，应用版本更新结束，开始资源版本更新");
            // Replaces mgr_ while the old service is still inside its drive step; the copies held
            // in Update keep that one alive until it returns.
            CheckUpdate(true);
        }
        return;
    }
    // Converted to float before dividing, so fractions survive: 1572864 bytes are logged as
    // "1.5M".
    CLogger::Log("获取;到新版本:" + info.versionStr + ",需要的下载大小是:" +
                 FloatText(static_cast<float>(info.needDownloadSize) / 1024.0f / 1024.0f) + "M");
    const bool isProgram = info.updateType == UpdateType::UpdateType_Program;
    // The types are spelled out to match BrivexUpdateEvents::NewVersion, under which the listeners
    // of this id are bound; the other broadcasts with arguments do the same.
    EventCenter::Broadcast<std::string, std::uint32_t, bool, NewVersionInfo>(
        Id(HotUpdateEventType::StartHotUpdateNotify), info.versionStr, info.needDownloadSize, isProgram, info);
}

void BrivexUpdateMgr::OnUpdateProgressInfo(const std::string& msg, std::uint32_t nowSize, std::uint32_t totalSize,
                                           bool isDownloading) {
    CLogger::Log("OnUpdateProgressInfo,msg:" + msg + ",nowSize:" + std::to_string(nowSize) +
                 ",totalSize:" + std::to_string(totalSize) + ",isDownloading:" + TrueFalse(isDownloading));
    // Guards the division only; the event below is sent with a total of 0 as well. The percentage
    // goes to the log and not to listeners: 50 of 200 gives "25".
    if (totalSize != 0) {
        CLogger::Log("progressValue:" + FloatText(static_cast<float>(nowSize) * 100.0f / static_cast<float>(totalSize)));
    }
    if (isDownloading) {
        // mgr_ is null if a callback comes after ResetRun; the speed then counts as 0. The shift
        // divides by 1024 and rounds down, so 2621440 is logged as 2560KB/s.
        const std::uint32_t speed = mgr_ ? mgr_->GetCurrentDownSpeed() : 0;
        CLogger::Log(msg + ",正在下载，当前下载速度:" + std::to_string(speed >> 10) + "KB/s");
    }
    EventCenter::Broadcast<std::string, std::uint32_t, std::uint32_t, bool>(Id(HotUpdateEventType::UpdateProgressInfo), msg,
                                                                            nowSize, totalSize, isDownloading);
}

void BrivexUpdateMgr::OnUpdateProgressInfo(ZorvatMobile::VERSIONSTAGE /*curVersionStage*/, const std::string& msg,
                                           std::uint64_t nowSize, std::uint64_t totalSize, bool isDownloading) {
    CLogger::Log("OnUpdateProgressInfo with ZorvatMobileVersionCallBack");
    OnUpdateProgressInfo(msg, static_cast<std::uint32_t>(nowSize), static_cast<std::uint32_t>(totalSize), isDownloading);
}

// The box type goes to the log only; listeners tell an error by isError and the code. The run is
// left as it is, so DoNext can still reach the service for a retry.
void BrivexUpdateMgr::OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType msgBoxType, bool isError,
                                             std::uint32_t errorCode) {
    CLogger::Log("OnUpdateMessageBoxInfo,msg:" + msg + ",msgBoxType:" + BoxTypeName(msgBoxType) +
                 ",isError:" + TrueFalse(isError) + ",errorCode:" + std::to_string(errorCode));
    EventCenter::Broadcast<std::string, bool, std::uint32_t>(Id(HotUpdateEventType::UpdateMessageBoxInfo), msg, isError,
                                                             errorCode);
}

// Does not install anything itself: a listener has to act on the path. The flag is set before the
// broadcast for the same reason as in OnNoticeNewVersionInfo.
void BrivexUpdateMgr::OnNoticeInstallApk(const std::string& apkPath) {
    CLogger::Log("已经通知安装apk，更新流程结束");
    exitUpdate_ = true;
    EventCenter::Broadcast<std::string>(Id(HotUpdateEventType::NoticeInstallApk), apkPath);
}

// Ends the run without starting another phase.
void BrivexUpdateMgr::OnNoticeUpdateSuccess() {
    CLogger::Log("回调更新流程成功，更新流程结束");
    exitUpdate_ = true;
    EventCenter::Broadcast(Id(HotUpdateEventType::HotUpdateComplete));
}

// Stores the new resource version but does not end the run; exitUpdate_ is left to the other
// callbacks.
void BrivexUpdateMgr::OnNoticeChangeSourceVersion(const std::string& newVersionStr) {
    CLogger::Log("通知本地资源已更新，新版本号：" + newVersionStr);
    BrivexUtils::Instance().SaveSourceVersion(newVersionStr);
}

// This and the two methods below only log: they post no event and leave the run's flags alone.
void BrivexUpdateMgr::OnNoticeFirstExtractSuccess() { CLogger::Log("通知首包解压完成"); }

void BrivexUpdateMgr::OnNoticeServerCfgInfo(const std::string& config) { CLogger::Log("OnNoticeServerCfgInfo: " + config); }

void BrivexUpdateMgr::OnActionMsgArrive(const std::string& msg) { CLogger::Log("OnActionMsgArrive: " + msg); }

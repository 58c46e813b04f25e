/*
 * Runs an update in phases, each with a new native version manager built from a JSON
 * configuration. DriveUpdateService polls that manager; the callbacks for versions, errors,
 * success and installation only record their result in updateVariables, and the drive step then
 * tells the game, while progress is forwarded at once. A reported version or an error pauses the
 * polling until Continue is called. In the normal mode the program phase runs first and its
 * success starts the source phase. InitUpdateMgr belongs before StartUpdateService, because each
 * configuration is built from what it stores.
 */
#include "update/BrivexMgrImp.h"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "cloud/Halvane.h"
#include "core/CLogger.h"
#include "engine/Time.h"
#include "update/BrivexFunction.h"

namespace Halvane::Brivex {

namespace {

using ZorvatMobile::VERSIONSTAGE;
using Json = nlohmann::ordered_json;

constexpr const char* kFirstExtractSuccess = R"({"first_extract":"success"})";
constexpr std::size_t kMaxSamples = 5;

const char* PhaseName(UpdateType phase) {
    return phase == UpdateType::UpdateType_Source ? "resource" : "program";
}

std::string TwoDecimals(float value) {
    // Room for the longest finite float: a sign, 39 digits, the point, two decimals and the
    // terminator take 44 characters.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

}  // namespace

// --- BrivexSpeedCounter -----------------------------------------------------------------------

void BrivexSpeedCounter::StartSpeedCounter() {
    doTimer = true;
    mSpeedCountList.clear();
    speed = 0;
    baselinePending = true;
}

void BrivexSpeedCounter::StopSpeedCounter() {
    doTimer = false;
    mSpeedCountList.clear();
    speed = 0;
}

void BrivexSpeedCounter::SpeedCounter() {
    if (!doTimer) return;
    timer -= engine::Time::deltaTime();
    if (timer > 0.0f) return;
    // The countdown restarts at a full second, so a long frame yields one sample for the whole gap
    // rather than several.
    timer = 1.0f;
    // Both sizes are the low 32 bits of the byte count. Unsigned subtraction still gives the right
    // difference when the count passes 4 GiB between two samples.
    const std::uint32_t sample = currentSize - lastCurrentSize;
    lastCurrentSize = currentSize;
    AddSample(sample);
}

void BrivexSpeedCounter::AddSample(std::uint32_t sample) {
    if (mSpeedCountList.size() >= kMaxSamples) mSpeedCountList.pop_front();
    mSpeedCountList.push_back(sample);
    speed = sample;
}

std::uint32_t BrivexSpeedCounter::GetSpeed() const {
    if (mSpeedCountList.empty()) return 0;
    // Full 32-bit samples with weights up to 25 would overflow 32 bits, so the sum is wider.
    // Samples 100 and 200 give (1*100 + 4*200) / 5 = 180. Dividing by the weights actually used
    // keeps the mean right while fewer than five samples exist.
    std::uint64_t sum = 0;
    std::uint64_t weights = 0;
    std::uint64_t k = 1;
    for (std::uint32_t sample : mSpeedCountList) {
        sum += k * k * sample;
        weights += k * k;
        ++k;
    }
    return static_cast<std::uint32_t>(sum / weights);
}

void BrivexSpeedCounter::SetSize(std::uint32_t size) {
    currentSize = size;
    if (baselinePending) {
        lastCurrentSize = size;
        baselinePending = false;
    }
}

// --- BrivexMgrImp: the service ------------------------------------------------------------------

bool BrivexMgrImp::InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) {
    if (strType == StringInitType::Chinese) {
        mUpdateInfoString = std::make_unique<BrivexInfoString>();
        mUpdateErrorString = std::make_unique<BrivexErrorString>();
    } else {
        mUpdateInfoString = std::make_unique<BrivexInfoStringEnglish>();
        mUpdateErrorString = std::make_unique<BrivexErrorStringEnglish>();
    }
    mUpdateInitInfo = updateInfo;
    mNeedFirstExtract = needFirstExtract;
    return true;
}

bool BrivexMgrImp::StartUpdateService() {
    // The native callbacks return early while this flag is set, so a service that was stopped
    // before would ignore its new manager without this reset.
    mShouldStop = false;
    if (!mCallBack || !mDateMgr) return false;
    switch (mUpdateInitInfo.updateInitType) {
        case UpdateInitType::UpdateInitType_OnlySource:
            return StartSourceUpdate();
        // The normal mode enters through the program phase too; DriveUpdateService moves on to the
        // source phase when that succeeds.
        case UpdateInitType::UpdateInitType_Normal:
        case UpdateInitType::UpdateInitType_OnlyProgram:
            return StartProgramUpdate();
        default:
            return false;
    }
}

// Resolves whichever wait is open. After a version notice the manager still exists and is told to
// go on; after an error it has been released, so the same phase is started again from the
// beginning.
bool BrivexMgrImp::Continue() {
    if (mVersionMgr && mWaitNewVersion) {
        mWaitNewVersion = false;
        mVersionMgr->MgrSetNextStage(true);
    }
    if (mWaitMessageBox) {
        mWaitMessageBox = false;
        if (mCurrentUpdateType == UpdateType::UpdateType_Source) {
            StartSourceUpdate();
        } else if (mCurrentUpdateType == UpdateType::UpdateType_Program) {
            StartProgramUpdate();
        }
    }
    return true;
}

bool BrivexMgrImp::StopUpdateService() {
    if (mVersionMgr) {
        // Raised before the cancel, because the cancel and the last poll may still deliver
        // callbacks, and these must not record results or reach the game any more.
        mShouldStop = true;
        const auto mgr = mVersionMgr;
        mgr->MgrCancelUpdate();
        if (mWaitNewVersion) {
            mWaitNewVersion = false;
            // A manager that still waits for the decision on a new version is answered with a
            // refusal.
            mgr->MgrSetNextStage(false);
        }
        mWaitMessageBox = false;
        mgr->MgrPoll();
        DeleteVersionMgr();
    }
    speedCounter.StopSpeedCounter();
    return true;
}

void BrivexMgrImp::DriveUpdateService() {
    // Runs before the early return, so an active count goes on while the service waits: the size
    // stands still, samples of 0 come in and the speed sinks to 0.
    speedCounter.SpeedCounter();
    if (!mVersionFactroy || mWaitNewVersion || mWaitMessageBox) return;

    if (mVersionMgr && updateVariables.uErr == 0) {
        const std::uint64_t phase = mPhase;
        // Held for the whole step: a callback may stop the service and drop the member.
        const auto mgr = mVersionMgr;
        mgr->MgrPoll();
        bool finished = false;
        if (updateVariables.bGetVersion) {
            updateVariables.bGetVersion = false;
            // Set before the game is told, so that a Continue made inside the callback finds the
            // wait open and can end it.
            mWaitNewVersion = true;
            if (mCallBack) mCallBack->OnNoticeNewVersionInfo(updateVariables.newVerInfo);
        }
        if (updateVariables.bSuccess) {
            updateVariables.bSuccess = false;
            // In the normal mode a finished program phase is only the first half, so the game gets
            // no success notice yet.
            if (mCurrentUpdateType == UpdateType::UpdateType_Program &&
                mUpdateInitInfo.updateInitType == UpdateInitType::UpdateInitType_Normal) {
                StartSourceUpdate();
            } else {
                if (mCurrentUpdateType == UpdateType::UpdateType_Source && mCallBack) {
                    mCallBack->OnNoticeChangeSourceVersion(mNewVersionStr);
                }
                if (mCallBack) mCallBack->OnNoticeUpdateSuccess();
                finished = true;
            }
        }
        if (updateVariables.bNoticeInstall) {
            // Told once: the flag stays down until the manager reports another package.
            updateVariables.bNoticeInstall = false;
            if (mCallBack) mCallBack->OnNoticeInstallApk(updateVariables.ApkPath);
        }
        // A callback that restarted the service has moved mPhase on, and mVersionMgr then belongs
        // to the new phase; releasing it here would end the run just begun.
        if (finished && phase == mPhase) ReleaseVersionMgr();
    }

    if (updateVariables.uErr != 0) {
        // Taking the code also clears it, so one error is reported once. This follows the poll in
        // the same step, so the manager is released after its own call has returned.
        const std::uint32_t code = std::exchange(updateVariables.uErr, 0);
        ReleaseVersionMgr();
        // Raised before the game is told, so that a Continue made inside the callback restarts the
        // phase at once.
        mWaitMessageBox = true;
        const ZorvatMobile::ErrorCodeInfo info = mErrorCheck.CheckZorvatErrorCode(code);
        if (mCallBack) {
            mCallBack->OnUpdateMessageBoxInfo(mUpdateErrorString->GetUpdateErrorString(info.m_nErrorType),
                                              MessageBoxType::MessageBoxType_Retry, true, code);
        }
    }
}

bool BrivexMgrImp::StartSourceUpdate() { return StartPhase(UpdateType::UpdateType_Source); }

bool BrivexMgrImp::StartProgramUpdate() { return StartPhase(UpdateType::UpdateType_Program); }

// Replaces whatever phase was running. A failure at any of the handled steps releases the manager
// and the factory, so DriveUpdateService then returns early instead of polling a half-started
// phase.
bool BrivexMgrImp::StartPhase(UpdateType phase) {
    ++mPhase;
    try {
        // The old native manager is deleted through the factory that made it, so this comes before
        // the factory is replaced.
        DeleteVersionMgr();
        // Results left from the last phase would be taken for this one's, and a leftover error
        // code would keep the new manager from being polled.
        updateVariables = UpdateVariables{};
        mVersionFactroy = std::make_unique<ZorvatMobile::ZorvatMobileVersion>();
        const std::string config = BuildConfig(phase);
        // The weak reference avoids an ownership cycle, since this object holds the manager. It is
        // empty unless a shared_ptr owns the service, as in CreateBrivexMgr.
        auto mgr = mVersionFactroy->CreateVersionMgr(weak_from_this(), config);
        if (!mgr) {
            Framework::CLogger::LogError(std::string("the ") + PhaseName(phase) +
                                         " update cannot start: the version manager refused it (error " +
                                         std::to_string(mVersionFactroy->GetLastErr()) + ")");
            ReleaseVersionMgr();
            return false;
        }
        mVersionMgr = std::move(mgr);
        if (!mVersionMgr->MgrCheckAppUpdate()) {
            Framework::CLogger::LogError(std::string("the ") + PhaseName(phase) +
                                         " update cannot start: the version check did not begin");
            ReleaseVersionMgr();
            return false;
        }
    } catch (const std::exception& e) {
        Framework::CLogger::LogError(std::string("the ") + PhaseName(phase) + " update cannot start: " + e.what());
        try {
            ReleaseVersionMgr();
        } catch (...) {
            // When the release throws as well, dropping both pointers still leaves the service
            // without a phase, and the caller gets false.
            mVersionMgr.reset();
            mVersionFactroy.reset();
        }
        return false;
    }
    // Changed only once the check has begun; a failed start keeps the former type.
    mCurrentUpdateType = phase;
    return true;
}

void BrivexMgrImp::DeleteVersionMgr() {
    mVersionMgr.reset();
    if (mVersionFactroy) mVersionFactroy->DeleteVersionMgr();
}

void BrivexMgrImp::ReleaseVersionMgr() {
    mVersionMgr.reset();
    if (!mVersionFactroy) return;
    // The member is emptied before the deletion, so it is null even if the deletion throws.
    const std::unique_ptr<ZorvatMobile::ZorvatMobileVersion> factory = std::move(mVersionFactroy);
    factory->DeleteVersionMgr();
}

// Needs mDateMgr, which StartUpdateService checks. Asking it for folders also creates them, so
// building a configuration touches the disk.
std::string BrivexMgrImp::BuildConfig(UpdateType phase) {
    const bool source = phase == UpdateType::UpdateType_Source;
    bool logDebug = false;
    bool logError = false;
    switch (ADebug::Level()) {
        case ADebug::LogPriority::Info:
            logDebug = logError = true;
            break;
        case ADebug::LogPriority::Error:
            logError = true;
            break;
        default:
            break;
    }
    const bool gray = mUpdateInitInfo.grayUpdate;

    Json config = Json::object();
    // The base is 20; a source phase adds 1 and a gray update adds 2, so a gray source update
    // gives 23.
    config["m_update_type"] = source ? (gray ? 23 : 21) : (gray ? 22 : 20);
    config["log_debug"] = logDebug;
    config["log_error"] = logError;
    config["log_save_path"] = mDateMgr->GetUpdateTempPath();
    config["need_down_size"] = true;
    config["drovel_path"] = mDateMgr->GetUpdateDrovelPath();

    Json basic = Json::object();
    basic["m_server_url_list"] = Json::array({mUpdateInitInfo.gameUpdateUrl});
    basic["halvane_service_id"] = mUpdateInitInfo.updateChannelId;
    basic["m_cur_app_version_str"] = mDateMgr->GetCurrentProgramVersion();
    if (source) basic["m_cur_src_version_str"] = mDateMgr->GetCurrentSourceVersion();
    basic["halvane_user_id"] = mUpdateInitInfo.userId;
    basic["halvane_world_id"] = mUpdateInitInfo.worldId;
    config["basic_version"] = std::move(basic);

    // Goes into whichever phase is configured while the flag is up. OnActionMsg lowers it once the
    // extraction is reported, so in the normal mode the source phase then goes without it.
    if (mNeedFirstExtract) {
        const std::string savePath = mDateMgr->GetUpdateSourceSavePath();
        Json extract = Json::object();
        extract["m_ifs_extract_path"] = savePath;
        extract["m_ifs_res_save_path"] = savePath;
        Json file = Json::object();
        // A package path that cannot be found is handed over as an empty text.
        file["filepath"] = BrivexFunction::GetFirstExtractIfsPath().value_or("");
        file["filename"] = "first_source.ifs";
        extract["filelist"] = Json::array({std::move(file)});
        config["first_extract"] = std::move(extract);
    }

    if (source) {
        const std::string savePath = mDateMgr->GetUpdateSourceSavePath();
        Json diff = Json::object();
        diff["m_ifs_save_path"] = savePath;
        diff["m_file_extract_path"] = savePath;
        config["full_diff"] = std::move(diff);
    } else {
        const std::string tempPath = mDateMgr->GetUpdateTempPath();
        Json diff = Json::object();
        diff["m_diff_config_save_path"] = tempPath;
        diff["m_diff_temp_path"] = tempPath;
        diff["m_nMaxDownloadSpeed"] = 10240000;
        // Empty when the package path cannot be found, as for the extraction above.
        diff["m_apk_abspath"] = BrivexFunction::GetCurrentVersionApkPath().value_or("");
        config["basic_diffupdata"] = std::move(diff);
    }
    // Texts that are not valid UTF-8 are written with replacement characters rather than refused.
    return config.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string BrivexMgrImp::GetDownSizeShowString(std::uint64_t totalSize, std::uint64_t nowSize) {
    if (totalSize == 0) return "[-/-]";
    // The total picks the unit for both numbers, and megabytes begin at exactly 1048576 bytes.
    // 524288 of 2097152 gives "[0.50MB/2.00MB]", while 1024 of 524288 gives "[1.00KB/512.00KB]".
    if (totalSize > 0xFFFFF) {
        return "[" + TwoDecimals(static_cast<float>(nowSize) / 1048576.0f) + "MB/" +
               TwoDecimals(static_cast<float>(totalSize) / 1048576.0f) + "MB]";
    }
    return "[" + TwoDecimals(static_cast<float>(nowSize) / 1024.0f) + "KB/" +
           TwoDecimals(static_cast<float>(totalSize) / 1024.0f) + "KB]";
}

// --- BrivexMgrImp: the native callbacks ---------------------------------------------------------

std::uint8_t BrivexMgrImp::OnGetNewVersionInfo(const ZorvatMobile::VERSIONINFO& info) {
    if (mShouldStop) return 1;
    updateVariables.bGetVersion = true;
    // The fields are set one by one because userDefineStr may already hold a text from
    // OnActionMsg, which a fresh record would erase.
    NewVersionInfo& v = updateVariables.newVerInfo;
    v.isForce = info.isForcedUpdating != 0;
    v.needDownloadSize = static_cast<std::uint32_t>(info.needDownloadSize);
    v.updateType = mCurrentUpdateType;
    const auto& p = info.newAppVersion.programmeVersion;
    v.versionStr = std::to_string(p.MajorVersion_Number) + "." + std::to_string(p.MinorVersion_Number) + "." +
                   std::to_string(p.Revision_Number) + "." + std::to_string(info.newAppVersion.dataVersion.DataVersion);
    if (info.isNeedUpdating != 0) {
        v.isCurrentNewest = false;
        mNewVersionStr = v.versionStr;
    } else {
        v.isCurrentNewest = true;
    }
    return 1;
}

void BrivexMgrImp::OnProgress(VERSIONSTAGE stage, std::uint64_t totalSize, std::uint64_t nowSize) {
    if (mShouldStop) return;
    const bool newStage = stage != mCurVersionStage;
    // Only a downloading stage with a usable total is stored as current. Another stage therefore
    // counts as new on each report and keeps the counter stopped.
    if (newStage) speedCounter.StopSpeedCounter();
    bool isDownloading = false;
    std::string text = mUpdateInfoString->GetUpdateInfoString(stage, mCurrentUpdateType, isDownloading);
    if (totalSize != 0 && nowSize <= totalSize && isDownloading) {
        text += " " + GetDownSizeShowString(totalSize, nowSize);
        if (newStage) {
            mCurVersionStage = stage;
            speedCounter.StartSpeedCounter();
        }
    }
    // Comes after the start above, so that the first size of a new downloading stage becomes the
    // baseline of its speed.
    speedCounter.SetSize(static_cast<std::uint32_t>(nowSize));
    if (mCallBack) {
        mCallBack->OnUpdateProgressInfo(text, static_cast<std::uint32_t>(nowSize), static_cast<std::uint32_t>(totalSize),
                                        isDownloading);
    }
}

void BrivexMgrImp::OnError(VERSIONSTAGE /*stage*/, std::uint32_t errorCode) {
    if (mShouldStop) return;
    // Only recorded, because acting on it means releasing the manager that is making this call. A
    // code of 0 counts as no error.
    updateVariables.uErr = errorCode;
}

void BrivexMgrImp::OnSuccess() {
    if (mShouldStop) return;
    updateVariables.bSuccess = true;
}

// A configuration offered for saving is ignored; BuildConfig makes a new one for each phase.
void BrivexMgrImp::SaveConfig(std::uint32_t /*bufferSize*/, const void* /*configBuffer*/) {}

std::uint8_t BrivexMgrImp::OnNoticeInstallApk(const std::string& path) {
    if (mShouldStop) return 1;
    updateVariables.bNoticeInstall = true;
    // A second report before the drive step looks replaces the path, so the game hears of the
    // latest package only.
    updateVariables.ApkPath = path;
    return 1;
}

std::uint8_t BrivexMgrImp::OnActionMsg(const std::string& msg) {
    if (mShouldStop) return 1;
    // Compared as a whole text, so the same JSON with other spacing would count as an ordinary
    // message.
    if (msg == kFirstExtractSuccess) {
        mNeedFirstExtract = false;
        if (mCallBack) mCallBack->OnNoticeFirstExtractSuccess();
    } else {
        // Kept for the game, which receives it inside the next new-version notice of this phase; a
        // later message replaces it.
        updateVariables.newVerInfo.userDefineStr = msg;
    }
    return 1;
}

// --- BrivexFactory ------------------------------------------------------------------------------

std::shared_ptr<BrivexMgrInterface> BrivexFactory::CreateBrivexMgr(std::shared_ptr<BrivexCallBackInterface> callBackImp,
                                                                   std::shared_ptr<BrivexDateInterface> dateMgr) {
    if (!callBackImp || !dateMgr) return nullptr;
    // Later calls return the existing service and ignore their arguments, so its callback object
    // and date manager stay those of the first successful call.
    if (mBrivexMgr) return mBrivexMgr;
    auto mgr = std::make_shared<BrivexMgrImp>();
    mgr->SetCallBack(callBackImp);
    mgr->SetDateMgr(dateMgr);
    mBrivexMgr = std::move(mgr);
    mCallBackImp = std::move(callBackImp);
    mDateMgr = std::move(dateMgr);
    return mBrivexMgr;
}

}  // namespace Halvane::Brivex

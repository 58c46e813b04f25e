// The update service of the publisher's update path: one native version manager per phase
// (program, then resources), configured with JSON, polled once a frame, its callbacks turned into
// the game's callbacks with the player's progress and error texts, and the download speed.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "update/BrivexDefs.h"
#include "update/BrivexStrings.h"
#include "update/ZorvatMobileErrorCodeCheck.h"
#include "update/ZorvatMobileVersion.h"

namespace Halvane::Brivex {

// What the game hears of a phase.
class BrivexCallBackInterface {
public:
    virtual ~BrivexCallBackInterface() = default;
    virtual void OnNoticeNewVersionInfo(NewVersionInfo info) = 0;
    virtual void OnUpdateProgressInfo(const std::string& msg, std::uint32_t nowSize, std::uint32_t totalSize,
                                      bool isDownloading) = 0;
    virtual void OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType type, bool isError,
                                        std::uint32_t errorCode) = 0;
    virtual void OnNoticeInstallApk(const std::string& apkPath) = 0;
    virtual void OnNoticeUpdateSuccess() = 0;
    virtual void OnNoticeChangeSourceVersion(const std::string& newVersionStr) = 0;
    virtual void OnNoticeFirstExtractSuccess() = 0;
};

// The folders and versions that the game tells the service.
class BrivexDateInterface {
public:
    virtual ~BrivexDateInterface() = default;
    virtual std::string GetUpdateTempPath() = 0;
    virtual std::string GetUpdateSourceSavePath() = 0;
    virtual std::string GetUserDateString() = 0;
    virtual std::string GetCurrentSourceVersion() = 0;
    virtual std::string GetCurrentProgramVersion() = 0;
    virtual std::string GetUpdateDrovelPath() = 0;
};

class BrivexMgrInterface {
public:
    virtual ~BrivexMgrInterface() = default;
    virtual bool InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) = 0;
    virtual bool UninitUpdateMgr() = 0;
    virtual bool StartUpdateService() = 0;
    virtual bool Continue() = 0;
    virtual bool StopUpdateService() = 0;
    virtual void DriveUpdateService() = 0;
    virtual std::uint32_t GetCurrentDownSpeed() = 0;
    virtual void SetNeedFirstExtract(bool needFirstExtract) = 0;
};

// Bytes per second over the last five one-second samples, the newest weighing most.
class BrivexSpeedCounter {
public:
    void StartSpeedCounter();
    void StopSpeedCounter();
    // Once per drive step: a sample every second of scaled engine time while counting.
    void SpeedCounter();
    // Weighted mean of the samples (weights 1, 4, 9, 16, 25, oldest first); 0 without samples.
    std::uint32_t GetSpeed() const;
    std::uint32_t GetCurrentSpeed() const { return speed; }
    void SetSize(std::uint32_t size);

    // For tests: appends one sample as the timer would.
    void AddSample(std::uint32_t sample);
    bool Counting() const { return doTimer; }
    std::size_t SampleCount() const { return mSpeedCountList.size(); }

private:
    std::uint32_t currentSize = 0;
    std::uint32_t lastCurrentSize = 0;
    std::deque<std::uint32_t> mSpeedCountList;
    std::uint32_t speed = 0;
    bool doTimer = false;
    float timer = 1.0f;
    // A (re)started count measures from the first size reported after the start, so that a stage
    // whose sizes begin again at 0 does not count backwards from the last stage's total.
    bool baselinePending = false;
};

class BrivexMgrImp : public BrivexMgrInterface,
                     public ZorvatMobile::ZorvatMobileVersionCallBackInterface,
                     public std::enable_shared_from_this<BrivexMgrImp> {
public:
    // --- BrivexMgrInterface --------------------------------------------------------------------
    bool InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) override;
    bool UninitUpdateMgr() override { return true; }
    bool StartUpdateService() override;
    bool Continue() override;
    bool StopUpdateService() override;
    void DriveUpdateService() override;
    std::uint32_t GetCurrentDownSpeed() override { return speedCounter.GetSpeed(); }
    void SetNeedFirstExtract(bool needFirstExtract) override { mNeedFirstExtract = needFirstExtract; }

    void SetCallBack(std::shared_ptr<BrivexCallBackInterface> callback) { mCallBack = std::move(callback); }
    void SetDateMgr(std::shared_ptr<BrivexDateInterface> dateMgr) { mDateMgr = std::move(dateMgr); }
    UpdateType GetCurrentUpdteType() const { return mCurrentUpdateType; }

    // The phases; false when the phase cannot start (logged).
    bool StartSourceUpdate();
    bool StartProgramUpdate();

    // The JSON configuration of a phase, as handed to the native manager.
    std::string BuildConfig(UpdateType phase);
    // "[-/-]", "[n.nnKB/t.ttKB]" or "[n.nnMB/t.ttMB]".
    static std::string GetDownSizeShowString(std::uint64_t totalSize, std::uint64_t nowSize);

    // --- ZorvatMobileVersionCallBackInterface --------------------------------------------------
    std::uint8_t OnGetNewVersionInfo(const ZorvatMobile::VERSIONINFO& info) override;
    void OnProgress(ZorvatMobile::VERSIONSTAGE stage, std::uint64_t totalSize, std::uint64_t nowSize) override;
    void OnError(ZorvatMobile::VERSIONSTAGE stage, std::uint32_t errorCode) override;
    void OnSuccess() override;
    void SaveConfig(std::uint32_t bufferSize, const void* configBuffer) override;
    std::uint8_t OnNoticeInstallApk(const std::string& path) override;
    std::uint8_t OnActionMsg(const std::string& msg) override;

    // For tests.
    bool NeedFirstExtract() const { return mNeedFirstExtract; }
    bool WaitingForNewVersion() const { return mWaitNewVersion; }
    bool WaitingForMessageBox() const { return mWaitMessageBox; }
    bool HasVersionMgr() const { return mVersionMgr != nullptr; }
    const BrivexSpeedCounter& Speed() const { return speedCounter; }

private:
    // The results of one native poll; new for each phase.
    struct UpdateVariables {
        std::uint32_t uErr = 0;
        bool bGetVersion = false;
        bool bSuccess = false;
        std::uint64_t progress = 0;
        std::uint32_t uspeed = 0;
        bool bNoticeInstall = false;
        std::string ApkPath;
        NewVersionInfo newVerInfo;
    };

    bool StartPhase(UpdateType phase);
    // Drops the manager and deletes the native one; the factory stays.
    void DeleteVersionMgr();
    // Drops the manager and the factory.
    void ReleaseVersionMgr();

    std::shared_ptr<BrivexCallBackInterface> mCallBack;
    std::shared_ptr<BrivexDateInterface> mDateMgr;
    UpdateInitInfo mUpdateInitInfo;
    bool mNeedFirstExtract = false;
    UpdateType mCurrentUpdateType = UpdateType::UpdateType_Program;
    std::unique_ptr<ZorvatMobile::ZorvatMobileVersion> mVersionFactroy;
    std::shared_ptr<ZorvatMobile::ZorvatMobileVersionMgrInterface> mVersionMgr;
    bool mWaitMessageBox = false;
    bool mWaitNewVersion = false;
    bool mShouldStop = false;
    std::string mNewVersionStr;
    UpdateVariables updateVariables;
    std::unique_ptr<IBrivexInfoStringInterface> mUpdateInfoString = std::make_unique<BrivexInfoString>();
    std::unique_ptr<IBrivexErrorStringInterface> mUpdateErrorString = std::make_unique<BrivexErrorString>();
    ZorvatMobile::ZorvatMobileErrorCodeCheck mErrorCheck;
    BrivexSpeedCounter speedCounter;
    ZorvatMobile::VERSIONSTAGE mCurVersionStage = ZorvatMobile::VERSIONSTAGE::VS_Start;
    // Counts phase starts, so that the end of a drive step releases only the phase it finished.
    std::uint64_t mPhase = 0;
};

class BrivexFactory {
public:
    // Null when either argument is missing; else the factory's service, made on the first call.
    std::shared_ptr<BrivexMgrInterface> CreateBrivexMgr(std::shared_ptr<BrivexCallBackInterface> callBackImp,
                                                        std::shared_ptr<BrivexDateInterface> dateMgr);
    std::shared_ptr<BrivexMgrInterface> GetBrivexMgr() const { return mBrivexMgr; }

private:
    std::shared_ptr<BrivexMgrImp> mBrivexMgr;
    std::shared_ptr<BrivexCallBackInterface> mCallBackImp;
    std::shared_ptr<BrivexDateInterface> mDateMgr;
};

}  // namespace Halvane::Brivex

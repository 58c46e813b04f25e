// The thin layer to the publisher's native update version manager ("halvane"): creating,
// initialising, polling and deleting one native manager, and the seven callbacks it answers with.
//
// The native side knows the game-side callback implementation only by a user-data value: a number
// from a handle table, never an address, so a callback that arrives after its implementation went
// away finds nothing and is dropped. Callbacks arrive inside PoolVersionManager on the calling
// (main) thread. Entries are resolved by name on first use; a missing entry throws
// Halvane::NativeEntryNotFound from the call that needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/VersionManagerApi.h"

namespace ZorvatMobile {

class ZorvatMobileVersionCallBackInterface;

// One native callback object, tied to a game-side implementation through the handle table.
class ZorvatMobileVersionCallBack {
public:
    enum class VERSIONSTAGE : std::int32_t {
        VS_Start = 0,
        VS_SelfDataCheck = 1,
        VS_SelfDataRepair = 2,
        VS_GetVersionInfo = 3,
        VS_FirstExtract = 10,
        VS_Brivex_Version = 69,
        VS_ApkUpdate = 70,
        VS_ApkUpdateDownConfig = 71,
        VS_ApkUpdateDownDiffFile = 72,
        VS_ApkUpdateDownFullApk = 73,
        VS_ApkUpdateCheckCompletedApk = 74,
        VS_ApkUpdateCheckLocalApk = 75,
        VS_ApkUpdateCheckConfig = 76,
        VS_ApkUpdateCheckDiff = 77,
        VS_ApkUpdateMergeDiff = 78,
        VS_ApkUpdateCheckFull = 79,
        VS_SourceUpdateCures = 90,
        VS_SourceUpdateDownloadList = 91,
        VS_SourcePrepareUpdate = 92,
        VS_SourceAnalyseDiff = 93,
        VS_SourceDownload = 94,
        VS_SourceExtract = 95,
        VS_Success = 99,
        VS_Fail = 100,
    };

    // Creates the native callback object (CreateVersionInfoCallBack) for `impl`.
    explicit ZorvatMobileVersionCallBack(std::weak_ptr<ZorvatMobileVersionCallBackInterface> impl);
    // Destroys the native object and forgets the user-data value.
    ~ZorvatMobileVersionCallBack();
    ZorvatMobileVersionCallBack(const ZorvatMobileVersionCallBack&) = delete;
    ZorvatMobileVersionCallBack& operator=(const ZorvatMobileVersionCallBack&) = delete;

    void* NativeHandle() const { return mCallBack; }
    std::uintptr_t ManagedObject() const { return pManagedObject; }

    // The live implementation behind a user-data value, or null.
    static std::shared_ptr<ZorvatMobileVersionCallBackInterface> Lookup(void* userData);

private:
    void* mCallBack = nullptr;
    std::uintptr_t pManagedObject = 0;
    std::weak_ptr<ZorvatMobileVersionCallBackInterface> mImpCB;
};

using VERSIONSTAGE = ZorvatMobileVersionCallBack::VERSIONSTAGE;

// The game side of the native callbacks (implemented by the update service).
class ZorvatMobileVersionCallBackInterface {
public:
    virtual ~ZorvatMobileVersionCallBackInterface() = default;
    virtual std::uint8_t OnGetNewVersionInfo(const VERSIONINFO& info) = 0;
    virtual void OnProgress(VERSIONSTAGE stage, std::uint64_t totalSize, std::uint64_t nowSize) = 0;
    virtual void OnError(VERSIONSTAGE stage, std::uint32_t errorCode) = 0;
    virtual void OnSuccess() = 0;
    virtual void SaveConfig(std::uint32_t bufferSize, const void* configBuffer) = 0;
    virtual std::uint8_t OnNoticeInstallApk(const std::string& path) = 0;
    virtual std::uint8_t OnActionMsg(const std::string& msg) = 0;
};

// The operations on one native manager. Each returns false (or 0, or does nothing) once the native
// handle is missing.
class ZorvatMobileVersionMgrInterface {
public:
    virtual ~ZorvatMobileVersionMgrInterface() = default;
    virtual bool MgrUnitVersionManager() = 0;
    virtual bool MgrSetNextStage(bool goonWork) = 0;
    virtual bool MgrCheckAppUpdate() = 0;
    virtual bool MgrCancelUpdate() = 0;
    virtual std::int16_t MgrGetCurDataVersion() = 0;
    // 1 without a native manager.
    virtual std::uint32_t MgrGetVersionMgrLastError() = 0;
    virtual std::uint64_t MgrGetMemorySize() = 0;
    virtual std::uint32_t MgrGetActionDownloadSpeed() = 0;
    // True after calling PoolVersionManager.
    virtual bool MgrPoll() = 0;
    // Installs a downloaded program package through the update SDK's Java helper.
    virtual bool InstallApk(const std::string& path) = 0;
};

// One native manager by handle.
class VersionMgr : public ZorvatMobileVersionMgrInterface {
public:
    // A new native manager (CreateVersionManager); the handle may be null.
    VersionMgr();

    // InitVersionMgr with the callback handle and the configuration bytes.
    bool Init(void* callback, const std::string& asciiConfig);
    // Uninitialises and frees the native manager; from then on the handle is missing.
    void Release();
    bool HasNativeManager() const { return mVersionMgr != nullptr; }

    bool MgrUnitVersionManager() override;
    bool MgrSetNextStage(bool goonWork) override;
    bool MgrCheckAppUpdate() override;
    bool MgrCancelUpdate() override;
    std::int16_t MgrGetCurDataVersion() override;
    std::uint32_t MgrGetVersionMgrLastError() override;
    std::uint64_t MgrGetMemorySize() override;
    std::uint32_t MgrGetActionDownloadSpeed() override;
    bool MgrPoll() override;
    bool InstallApk(const std::string& path) override;

private:
    void* mVersionMgr = nullptr;
};

// Creates and deletes the native manager of one update phase.
class ZorvatMobileVersion {
public:
    ZorvatMobileVersion() = default;
    ~ZorvatMobileVersion();
    ZorvatMobileVersion(const ZorvatMobileVersion&) = delete;
    ZorvatMobileVersion& operator=(const ZorvatMobileVersion&) = delete;

    // The existing manager, or a new one initialised with `config`; null when the native side has
    // no manager or refuses the configuration (GetLastErr() then tells why). A refused manager is
    // freed at once, so the next call starts afresh.
    std::shared_ptr<ZorvatMobileVersionMgrInterface> CreateVersionMgr(
        std::weak_ptr<ZorvatMobileVersionCallBackInterface> callback, const std::string& config);
    // Uninitialises and frees the native manager and destroys the callback object.
    void DeleteVersionMgr();
    std::uint32_t GetLastErr() const { return mLastErr; }

    // The configuration as the native side gets it: one byte per UTF-16 unit, '?' for every unit
    // outside ASCII.
    static std::string ToAscii(const std::string& text);

private:
    std::unique_ptr<ZorvatMobileVersionCallBack> mCallback;
    std::shared_ptr<VersionMgr> vMgr;
    std::uint32_t mLastErr = 0;
};

}  // namespace ZorvatMobile

// The C interface of the update version manager in the publisher's native library "halvane", as
// far as the client calls it. The client resolves every entry by library and name
// (Halvane::NativeLibrary); both sides agree on the signatures and on the new-version record here.
// Handles are native pointers; the callbacks are called with the user-data value given at their
// creation as first argument, on the thread that calls PoolVersionManager and inside that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ZorvatMobile {

struct ProgrammeVersion {
    std::uint16_t MajorVersion_Number;
    std::uint16_t MinorVersion_Number;
    std::uint16_t Revision_Number;
};

struct DataVersion {
    std::uint16_t DataVersion;
};

struct AppVersion {
    ProgrammeVersion programmeVersion;
    DataVersion dataVersion;
};

// What the native manager reports of a new version: natural alignment, 24 bytes.
struct VERSIONINFO {
    std::uint8_t isAppUpdating;
    std::uint8_t isNeedUpdating;
    std::uint8_t isForcedUpdating;
    AppVersion newAppVersion;
    std::uint64_t needDownloadSize;
};

static_assert(std::is_standard_layout_v<VERSIONINFO> && std::is_trivially_copyable_v<VERSIONINFO>);
static_assert(sizeof(VERSIONINFO) == 24 && alignof(VERSIONINFO) == 8);
static_assert(offsetof(VERSIONINFO, isAppUpdating) == 0);
static_assert(offsetof(VERSIONINFO, isNeedUpdating) == 1);
static_assert(offsetof(VERSIONINFO, isForcedUpdating) == 2);
static_assert(offsetof(VERSIONINFO, newAppVersion) + offsetof(AppVersion, programmeVersion) +
                  offsetof(ProgrammeVersion, MajorVersion_Number) ==
              4);
static_assert(offsetof(VERSIONINFO, newAppVersion) + offsetof(ProgrammeVersion, MinorVersion_Number) == 6);
static_assert(offsetof(VERSIONINFO, newAppVersion) + offsetof(ProgrammeVersion, Revision_Number) == 8);
static_assert(offsetof(VERSIONINFO, newAppVersion) + offsetof(AppVersion, dataVersion) == 10);
static_assert(offsetof(VERSIONINFO, needDownloadSize) == 16);

}  // namespace ZorvatMobile

extern "C" {

// --- Callbacks that the native side calls, each with the user-data value first ---------------

typedef std::uint8_t (*ZorvatNewVersionFn)(void* userData, const ZorvatMobile::VERSIONINFO* info);
typedef void (*ZorvatProgressFn)(void* userData, std::int32_t stage, std::uint64_t totalSize, std::uint64_t nowSize);
typedef void (*ZorvatErrorFn)(void* userData, std::int32_t stage, std::uint32_t code);
typedef void (*ZorvatSuccessFn)(void* userData);
typedef void (*ZorvatSaveConfigFn)(void* userData, std::uint32_t size, const void* buffer);
typedef std::uint8_t (*ZorvatNoticeInstallFn)(void* userData, const char* path);
typedef std::uint8_t (*ZorvatActionMsgFn)(void* userData, const char* msg);

// --- "halvane": the update version manager ---------------------------------------------------

void* CreateVersionManager();
std::uint8_t InitVersionMgr(void* manager, void* callback, std::uint32_t size, const std::uint8_t* config);
std::uint8_t CheckAppUpdate(void* manager);
void PoolVersionManager(void* manager);
std::uint8_t SetNextStage(void* manager, std::uint8_t goonWork);
void CancelUpdate(void* manager);
void UnitVersionMgr(void* manager);
void ReleaseVersionManager(void* manager);
std::uint32_t GetVersionMgrLastError(void* manager);
std::int16_t GetCurDataVersion(void* manager);
std::uint64_t GetMemorySize(void* manager);
std::uint32_t GetActionDownloadSpeed(void* manager);

void* CreateVersionInfoCallBack(ZorvatNewVersionFn onNewVersion, ZorvatProgressFn onProgress, ZorvatErrorFn onError,
                                ZorvatSuccessFn onSuccess, ZorvatSaveConfigFn saveConfig,
                                ZorvatNoticeInstallFn onNoticeInstall, ZorvatActionMsgFn onActionMsg, void* userData);
void DestroyVersionInfoCallBack(void* callback);
void* GetCallBackGCHandle(void* callback);

}  // extern "C"

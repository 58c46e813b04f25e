/*
 * Drives the native update manager and brings its callbacks back into C++ objects.
 * ZorvatMobileVersion owns one VersionMgr, which wraps the native handle, and one
 * ZorvatMobileVersionCallBack, which native code calls. Calls go down through the library entries;
 * callbacks come back to plain functions that carry a number as user data, and a locked table
 * turns that number into the implementation, if it is still alive. The manager has to be released
 * before the callback object it uses.
 */
#include "update/ZorvatMobileVersion.h"

#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "cloud/NativeLibrary.h"
#include "core/CLogger.h"
#include "core/StringUtf.h"
#include "update/BrivexFunction.h"

namespace ZorvatMobile {

namespace {

using Halvane::NativeEntry;
using Halvane::NativeLibrary;

// The types come from the declared native functions, so the compiler checks the calls below
// against those declarations.
const NativeEntry<decltype(CreateVersionManager)> kCreateManager{NativeLibrary::Halvane, "CreateVersionManager"};
const NativeEntry<decltype(InitVersionMgr)> kInit{NativeLibrary::Halvane, "InitVersionMgr"};
const NativeEntry<decltype(CheckAppUpdate)> kCheck{NativeLibrary::Halvane, "CheckAppUpdate"};
const NativeEntry<decltype(PoolVersionManager)> kPoll{NativeLibrary::Halvane, "PoolVersionManager"};
const NativeEntry<decltype(SetNextStage)> kNextStage{NativeLibrary::Halvane, "SetNextStage"};
const NativeEntry<decltype(CancelUpdate)> kCancel{NativeLibrary::Halvane, "CancelUpdate"};
const NativeEntry<decltype(UnitVersionMgr)> kUninit{NativeLibrary::Halvane, "UnitVersionMgr"};
const NativeEntry<decltype(ReleaseVersionManager)> kRelease{NativeLibrary::Halvane, "ReleaseVersionManager"};
const NativeEntry<decltype(GetVersionMgrLastError)> kLastError{NativeLibrary::Halvane, "GetVersionMgrLastError"};
const NativeEntry<decltype(GetCurDataVersion)> kDataVersion{NativeLibrary::Halvane, "GetCurDataVersion"};
const NativeEntry<decltype(GetMemorySize)> kMemorySize{NativeLibrary::Halvane, "GetMemorySize"};
const NativeEntry<decltype(GetActionDownloadSpeed)> kSpeed{NativeLibrary::Halvane, "GetActionDownloadSpeed"};
const NativeEntry<decltype(CreateVersionInfoCallBack)> kCreateCallBack{NativeLibrary::Halvane,
                                                                       "CreateVersionInfoCallBack"};
const NativeEntry<decltype(DestroyVersionInfoCallBack)> kDestroyCallBack{NativeLibrary::Halvane,
                                                                         "DestroyVersionInfoCallBack"};

// User-data values and the implementations they stand for.
struct HandleTable {
    // Guards both entries and next, and is held only for table work, never during a native call or
    // a callback.
    std::mutex mutex;
    // Weak, so the table does not keep an implementation alive after its owner drops it.
    std::map<std::uintptr_t, std::weak_ptr<ZorvatMobileVersionCallBackInterface>> entries;
    // Starts at 1, so the first user data is not a null pointer. Numbers are not reused, so a late
    // callback of a destroyed object finds no entry; an address could by then belong to a newer
    // object.
    std::uintptr_t next = 1;
};

HandleTable& Table() {
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are initialised.
    static HandleTable table;
    return table;
}

// Building a std::string from a null pointer is undefined, so null becomes "".
std::string Text(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// Every callback runs inside native code: nothing may leave it as an exception.
template <class R, class F>
R Deliver(void* userData, R fallback, F&& call) {
    // The shared pointer from Lookup keeps the implementation alive until its call returns. Lookup
    // has already let go of the table lock, so the implementation may create or destroy callback
    // objects without a deadlock.
    try {
        if (auto impl = ZorvatMobileVersionCallBack::Lookup(userData)) return call(*impl);
    } catch (const std::exception& e) {
        Framework::CLogger::LogException(e);
    } catch (...) {
        Framework::CLogger::LogError("an update callback failed with an unknown exception");
    }
    // Reached when the implementation is gone as well as when it threw; native code gets the same
    // answer for both.
    return fallback;
}

std::uint8_t OnNewVersionFn(void* userData, const VERSIONINFO* info) {
    if (info == nullptr) return 0;
    // The implementation is given this copy, not a reference into native memory.
    const VERSIONINFO copy = *info;
    return Deliver<std::uint8_t>(userData, 0, [&](auto& impl) { return impl.OnGetNewVersionInfo(copy); });
}

void OnProgressFn(void* userData, std::int32_t stage, std::uint64_t totalSize, std::uint64_t nowSize) {
    // Deliver has to return a value, so the callbacks without a result use a dummy int 0 that is
    // then dropped.
    Deliver<int>(userData, 0, [&](auto& impl) {
        impl.OnProgress(static_cast<VERSIONSTAGE>(stage), totalSize, nowSize);
        return 0;
    });
}

void OnErrorFn(void* userData, std::int32_t stage, std::uint32_t code) {
    Deliver<int>(userData, 0, [&](auto& impl) {
        impl.OnError(static_cast<VERSIONSTAGE>(stage), code);
        return 0;
    });
}

void OnSuccessFn(void* userData) {
    Deliver<int>(userData, 0, [](auto& impl) {
        impl.OnSuccess();
        return 0;
    });
}

// The buffer is passed through uncopied, so an implementation that needs the bytes later should
// copy them during the call.
void SaveConfigFn(void* userData, std::uint32_t size, const void* buffer) {
    Deliver<int>(userData, 0, [&](auto& impl) {
        impl.SaveConfig(size, buffer);
        return 0;
    });
}

std::uint8_t OnNoticeInstallFn(void* userData, const char* path) {
    const std::string text = Text(path);
    return Deliver<std::uint8_t>(userData, 0, [&](auto& impl) { return impl.OnNoticeInstallApk(text); });
}

std::uint8_t OnActionMsgFn(void* userData, const char* msg) {
    const std::string text = Text(msg);
    return Deliver<std::uint8_t>(userData, 0, [&](auto& impl) { return impl.OnActionMsg(text); });
}

}  // namespace

// --- ZorvatMobileVersionCallBack ----------------------------------------------------------------

ZorvatMobileVersionCallBack::ZorvatMobileVersionCallBack(std::weak_ptr<ZorvatMobileVersionCallBackInterface> impl)
    : mImpCB(std::move(impl)) {
    {
        // The entry exists before the native object does, so even a callback during creation would
        // find its implementation. The inner block drops the lock first, because such a callback
        // takes it again in Lookup.
        std::lock_guard lock(Table().mutex);
        pManagedObject = Table().next++;
        Table().entries.emplace(pManagedObject, mImpCB);
    }
    try {
        // The user data is the table number in the shape of a pointer. It must not be
        // dereferenced; Lookup turns it back into a number.
        mCallBack = kCreateCallBack(&OnNewVersionFn, &OnProgressFn, &OnErrorFn, &OnSuccessFn, &SaveConfigFn,
                                    &OnNoticeInstallFn, &OnActionMsgFn, reinterpret_cast<void*>(pManagedObject));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the entry has to be removed here.
        std::lock_guard lock(Table().mutex);
        Table().entries.erase(pManagedObject);
        throw;
    }
}

ZorvatMobileVersionCallBack::~ZorvatMobileVersionCallBack() {
    {
        // Removed before the native object is destroyed, so a callback from then on finds nothing
        // and returns its fallback.
        std::lock_guard lock(Table().mutex);
        Table().entries.erase(pManagedObject);
    }
    if (mCallBack == nullptr) return;
    try {
        // An exception leaving a destructor would end the program, so a failure here is logged
        // instead.
        kDestroyCallBack(mCallBack);
    } catch (const std::exception& e) {
        Framework::CLogger::LogException(e);
    }
}

// Null means either an unknown number or an implementation that has already been destroyed;
// Deliver treats both alike.
std::shared_ptr<ZorvatMobileVersionCallBackInterface> ZorvatMobileVersionCallBack::Lookup(void* userData) {
    std::lock_guard lock(Table().mutex);
    const auto it = Table().entries.find(reinterpret_cast<std::uintptr_t>(userData));
    return it == Table().entries.end() ? nullptr : it->second.lock();
}

// --- VersionMgr -----------------------------------------------------------------------------

VersionMgr::VersionMgr() : mVersionMgr(kCreateManager()) {}

// The configuration goes down as a length and bytes, with no terminating zero counted. False
// stands for a missing native manager as well as for a refused Init.
bool VersionMgr::Init(void* callback, const std::string& asciiConfig) {
    if (mVersionMgr == nullptr) return false;
    return kInit(mVersionMgr, callback, static_cast<std::uint32_t>(asciiConfig.size()),
                 reinterpret_cast<const std::uint8_t*>(asciiConfig.data())) != 0;
}

void VersionMgr::Release() {
    if (mVersionMgr == nullptr) return;
    // The member is cleared before the native calls, so a second Release does nothing and the
    // other methods take their path for a missing manager.
    void* handle = std::exchange(mVersionMgr, nullptr);
    kUninit(handle);
    kRelease(handle);
}

// Keeps the handle, unlike Release, so the object still counts as having a manager afterwards.
bool VersionMgr::MgrUnitVersionManager() {
    if (mVersionMgr == nullptr) return false;
    kUninit(mVersionMgr);
    return true;
}

bool VersionMgr::MgrSetNextStage(bool goonWork) {
    if (mVersionMgr == nullptr) return false;
    return kNextStage(mVersionMgr, goonWork ? 1 : 0) != 0;
}

bool VersionMgr::MgrCheckAppUpdate() {
    if (mVersionMgr == nullptr) return false;
    return kCheck(mVersionMgr) != 0;
}

// True says only that there was a manager to cancel, not how the cancelling went.
bool VersionMgr::MgrCancelUpdate() {
    if (mVersionMgr == nullptr) return false;
    kCancel(mVersionMgr);
    return true;
}

std::int16_t VersionMgr::MgrGetCurDataVersion() { return mVersionMgr == nullptr ? 0 : kDataVersion(mVersionMgr); }

// Without a manager the error is 1, whereas the other number queries answer 0.
std::uint32_t VersionMgr::MgrGetVersionMgrLastError() { return mVersionMgr == nullptr ? 1 : kLastError(mVersionMgr); }

std::uint64_t VersionMgr::MgrGetMemorySize() { return mVersionMgr == nullptr ? 0 : kMemorySize(mVersionMgr); }

std::uint32_t VersionMgr::MgrGetActionDownloadSpeed() { return mVersionMgr == nullptr ? 0 : kSpeed(mVersionMgr); }

bool VersionMgr::MgrPoll() {
    if (mVersionMgr == nullptr) return false;
    kPoll(mVersionMgr);
    return true;
}

// The handle takes no part in the installation, but it is still required: after Release this
// returns false without trying.
bool VersionMgr::InstallApk(const std::string& path) {
    if (mVersionMgr == nullptr) return false;
    return Halvane::Brivex::BrivexFunction::InstallApk(path);
}

// --- ZorvatMobileVersion --------------------------------------------------------------------

ZorvatMobileVersion::~ZorvatMobileVersion() {
    try {
        DeleteVersionMgr();
    } catch (const std::exception& e) {
        Framework::CLogger::LogException(e);
    }
}

std::shared_ptr<ZorvatMobileVersionMgrInterface> ZorvatMobileVersion::CreateVersionMgr(
    std::weak_ptr<ZorvatMobileVersionCallBackInterface> callback, const std::string& config) {
    // While a manager exists it is handed out again and the new callback and config are ignored.
    // DeleteVersionMgr has to come first for them to take effect.
    if (vMgr) return vMgr;
    try {
        vMgr = std::make_shared<VersionMgr>();
        mCallback = std::make_unique<ZorvatMobileVersionCallBack>(std::move(callback));
        // Init gets the handle that mCallback owns, so mCallback has to stay alive as long as the
        // native manager may use it.
        if (vMgr->Init(mCallback->NativeHandle(), ToAscii(config))) return vMgr;
    } catch (...) {
        // A missing entry: nothing half-made stays behind for the next call to hand out.
        try {
            // A second failure during the clean-up is swallowed, so that the throw below passes on
            // the first one.
            DeleteVersionMgr();
        } catch (...) {
        }
        throw;
    }
    // Has to be read before the deletion: once released, the manager would answer 1 whatever the
    // real error was.
    mLastErr = vMgr->MgrGetVersionMgrLastError();
    DeleteVersionMgr();
    return nullptr;
}

void ZorvatMobileVersion::DeleteVersionMgr() {
    // Both are forgotten first, so that a failing entry leaves nothing behind; the callback object
    // goes after the manager that calls it.
    const std::unique_ptr<ZorvatMobileVersionCallBack> callback = std::move(mCallback);
    const std::shared_ptr<VersionMgr> mgr = std::move(vMgr);
    // Released explicitly because callers may still hold the pointer from CreateVersionMgr. Their
    // object lives on but has no native handle, so its methods answer false or their fixed values.
    // The locals are then destroyed in reverse order, mgr before callback.
    if (mgr) mgr->Release();
}

std::string ZorvatMobileVersion::ToAscii(const std::string& text) {
    const std::u16string units = Framework::Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size());
    // Works per UTF-16 unit, so an accented letter in one unit becomes one '?', and a character
    // that needs a surrogate pair becomes two.
    for (char16_t c : units) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace ZorvatMobile

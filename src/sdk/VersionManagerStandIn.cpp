// The "halvane" stand-in's update version manager: managers and callback objects by handle, and
// the scenario player behind PoolVersionManager.
#include "sdk/VersionManagerStandIn.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "sdk/NativeStandIns.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";

// Plain data, so PoolVersionManager can copy it whole and call the functions without holding the
// lock. userData is handed back as it came and not owned.
struct CallBack {
    ZorvatNewVersionFn onNewVersion;
    ZorvatProgressFn onProgress;
    ZorvatErrorFn onError;
    ZorvatSuccessFn onSuccess;
    ZorvatSaveConfigFn saveConfig;
    ZorvatNoticeInstallFn onNoticeInstall;
    ZorvatActionMsgFn onActionMsg;
    void* userData;
};

// The state of one update run. Delivery needs InitVersionMgr, which sets callback and initialised,
// then CheckAppUpdate, which sets checking; next then moves one step forward per delivering poll.
struct Manager {
    // A copy of its own, so a later SetScenarios does not change a manager that already exists.
    VersionScenario steps;
    std::size_t next = 0;
    // Points into State::callbacks without owning. DestroyVersionInfoCallBack clears it before the
    // object goes, so it does not dangle.
    CallBack* callback = nullptr;
    bool initialised = false;
    bool checking = false;
    bool waitingNextStage = false;
    // Set by a success or error step, by SetNextStage with 0, by CancelUpdate and by a poll past
    // the last step. Nothing sets it back, so an ended manager stays silent even after a new
    // InitVersionMgr.
    bool ended = false;
    std::uint32_t lastError = 0;
};

// Everything the entries and the test controls share; mutex guards all other fields, including the
// contents of the managers and callback objects.
struct State {
    std::mutex mutex;
    // Handles are the addresses of these objects, owned here until released.
    std::map<void*, std::unique_ptr<Manager>> managers;
    std::map<void*, std::unique_ptr<CallBack>> callbacks;
    std::vector<VersionScenario> scenarios;
    // Counts successful creations since Reset and picks the scenario of the next manager.
    // Releasing a manager does not lower it.
    int created = 0;
    bool createFails = false;
    bool checkResult = true;
    // Has no value until the first InitVersionMgr; a refused configuration is kept here too.
    std::optional<std::string> lastConfig;
    std::vector<bool> nextStages;
    int polls = 0;
};

// Built at the first call, which the language makes thread-safe. Callers lock its mutex themselves
// before they touch the rest.
State& S() {
    static State state;
    return state;
}

// The caller must hold the mutex and drop the pointer before unlocking, since another thread may
// release the manager. A null, unknown or released handle is looked up by address without being
// dereferenced and gives nullptr.
Manager* Find(void* handle) {
    auto it = S().managers.find(handle);
    return it == S().managers.end() ? nullptr : it->second.get();
}

// Keeps the address itself out of the call log, where it would differ from run to run.
std::string Shown(const void* p) { return p == nullptr ? "null" : "set"; }

bool ConfigAccepted(const std::string& text) {
    // With exceptions switched off, malformed or empty text yields a discarded value, which is not
    // an object and so fails the next check instead of throwing.
    const nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
    if (!config.is_object()) return false;
    const auto type = config.find("m_update_type");
    // The type must be a JSON integer: 20 passes on, while "20" in quotes and 20.0 are refused.
    if (type == config.end() || !type->is_number_integer()) return false;
    const auto value = type->get<std::int64_t>();
    if (value < 20 || value > 23) return false;
    const auto basic = config.find("basic_version");
    if (basic == config.end() || !basic->is_object()) return false;
    const auto urls = basic->find("m_server_url_list");
    // The content of the list is not looked at, so an empty array is accepted.
    return urls != basic->end() && urls->is_array();
}

ZorvatMobile::VERSIONINFO Info(bool needUpdate, std::uint16_t major, std::uint16_t minor, std::uint16_t revision,
                               std::uint16_t data, std::uint64_t size, bool app) {
    ZorvatMobile::VERSIONINFO info{};
    info.isAppUpdating = app ? 1 : 0;
    info.isNeedUpdating = needUpdate ? 1 : 0;
    info.isForcedUpdating = 0;
    info.newAppVersion.programmeVersion = {major, minor, revision};
    info.newAppVersion.dataVersion.DataVersion = data;
    info.needDownloadSize = size;
    return info;
}

}  // namespace

// --- steps and scenarios --------------------------------------------------------------------

VersionStep VersionStep::Progress(std::int32_t stage, std::uint64_t totalSize, std::uint64_t nowSize) {
    VersionStep s;
    s.kind = Kind::Progress;
    s.stage = stage;
    s.totalSize = totalSize;
    s.nowSize = nowSize;
    return s;
}

// The stage is not passed to onNewVersion. It is set so that WithErrorAt can give an error put in
// this step's place the stage 69.
VersionStep VersionStep::NewVersion(const ZorvatMobile::VERSIONINFO& info) {
    VersionStep s;
    s.kind = Kind::NewVersion;
    s.stage = 69;
    s.info = info;
    return s;
}

VersionStep VersionStep::Success() {
    VersionStep s;
    s.kind = Kind::Success;
    s.stage = 99;
    return s;
}

VersionStep VersionStep::Error(std::int32_t stage, std::uint32_t code) {
    VersionStep s;
    s.kind = Kind::Error;
    s.stage = stage;
    s.code = code;
    return s;
}

// Leaves stage at 0, so an error that replaces this step reports stage 0.
VersionStep VersionStep::ActionMsg(std::string msg) {
    VersionStep s;
    s.kind = Kind::ActionMsg;
    s.text = std::move(msg);
    return s;
}

VersionStep VersionStep::NoticeInstall(std::string path) {
    VersionStep s;
    s.kind = Kind::NoticeInstall;
    s.stage = 70;
    s.text = std::move(path);
    return s;
}

// Even with isNeedUpdating 0 the version step waits: poll one reports progress, poll two the
// version, and the success comes with a poll after SetNextStage(1).
VersionScenario VersionManagerStandIn::Newest() {
    return {VersionStep::Progress(69, 0, 0), VersionStep::NewVersion(Info(false, 1, 0, 1, 0, 0, false)),
            VersionStep::Success()};
}

// Has no success step: the install notice is the last delivery, and the poll after it finds no
// step left and ends the run.
VersionScenario VersionManagerStandIn::NewProgram() {
    constexpr std::uint64_t kConfig = 2048;
    constexpr std::uint64_t kApk = 4u << 20;
    VersionScenario s{VersionStep::Progress(69, 0, 0), VersionStep::NewVersion(Info(true, 1, 2, 3, 0, kApk, true))};
    s.push_back(VersionStep::Progress(71, kConfig, 0));
    s.push_back(VersionStep::Progress(71, kConfig, kConfig));
    // The difference download stops at half, 2097152 of 4194304 bytes, and stage 73 goes on from
    // that same amount to the full size.
    s.push_back(VersionStep::Progress(72, kApk, kApk / 2));
    s.push_back(VersionStep::Progress(73, kApk, kApk / 2));
    s.push_back(VersionStep::Progress(73, kApk, kApk));
    s.push_back(VersionStep::Progress(74, 0, 0));
    s.push_back(VersionStep::NoticeInstall("/sdcard/kiv/update.apk"));
    return s;
}

VersionScenario VersionManagerStandIn::NewResources() {
    constexpr std::uint64_t kChunk = 256u << 10;
    constexpr std::uint64_t kTotal = 12 * kChunk;
    VersionScenario s{VersionStep::Progress(69, 0, 0), VersionStep::NewVersion(Info(true, 1, 0, 2, 7, kTotal, false))};
    s.push_back(VersionStep::Progress(91, kChunk, 0));
    s.push_back(VersionStep::Progress(91, kChunk, kChunk));
    // Both ends are included, so the loop adds 13 steps, from 0 to 3145728 bytes in strides of
    // 262144; the first reports nothing loaded yet.
    for (std::uint64_t done = 0; done <= kTotal; done += kChunk) s.push_back(VersionStep::Progress(94, kTotal, done));
    s.push_back(VersionStep::Progress(95, 0, 0));
    s.push_back(VersionStep::Success());
    return s;
}

// Works on its own copy of the scenario. Newest() with index 1 becomes two steps, progress 69 and
// an error of stage 69; the version step is gone, so that run does not wait for SetNextStage.
VersionScenario VersionManagerStandIn::WithErrorAt(VersionScenario scenario, std::size_t index, std::uint32_t code) {
    if (index >= scenario.size()) {
        // With no step to replace, all steps are kept and the error follows them with stage 100.
        scenario.push_back(VersionStep::Error(100, code));
        return scenario;
    }
    // Must be read before resize, which destroys the step at index.
    const std::int32_t stage = scenario[index].stage;
    scenario.resize(index);
    scenario.push_back(VersionStep::Error(stage, code));
    return scenario;
}

// Each part is masked to its width before shifting, so an oversized value loses its high bits
// instead of spilling into the neighbouring part. Bits 30 and 31 stay 0.
std::uint32_t VersionManagerStandIn::ErrorCode(std::uint32_t insideType, std::uint32_t firstModule,
                                               std::uint32_t secondModule, std::uint32_t realCode) {
    return (realCode & 0xFFFFFu) | ((insideType & 0x7u) << 20) | ((firstModule & 0x7u) << 23) |
           ((secondModule & 0xFu) << 26);
}

// Type and code fill exactly the 20 bits of the real code, so ErrorCode cuts nothing off. Type 2
// with code 404 gives 0x20194, and inside type 1 makes it 0x120194.
std::uint32_t VersionManagerStandIn::DownloadErrorCode(std::uint32_t downloadType, std::uint32_t downloadCode) {
    return ErrorCode(1, 0, 0, ((downloadType & 0xFu) << 16) | (downloadCode & 0xFFFFu));
}

// Works out as 2 + 0x300000 + 0x1000000 + 0x4000000 = 0x5300002.
std::uint32_t VersionManagerStandIn::ConfigRefusedCode() { return ErrorCode(3, 2, 1, 2); }

// --- control and observation ----------------------------------------------------------------

void VersionManagerStandIn::SetScenarios(std::vector<VersionScenario> scenarios) {
    std::lock_guard lock(S().mutex);
    S().scenarios = std::move(scenarios);
}

// A list of one, which every later manager plays. Takes no lock here, because SetScenarios locks
// the mutex and it is not recursive.
void VersionManagerStandIn::SetScenario(VersionScenario scenario) { SetScenarios({std::move(scenario)}); }

void VersionManagerStandIn::SetCreateFails(bool fails) {
    std::lock_guard lock(S().mutex);
    S().createFails = fails;
}

// Read at the moment of CheckAppUpdate, so a manager that is already checking goes on playing.
void VersionManagerStandIn::SetCheckResult(bool ok) {
    std::lock_guard lock(S().mutex);
    S().checkResult = ok;
}

std::optional<std::string> VersionManagerStandIn::LastConfig() {
    std::lock_guard lock(S().mutex);
    return S().lastConfig;
}

std::vector<bool> VersionManagerStandIn::NextStageAnswers() {
    std::lock_guard lock(S().mutex);
    return S().nextStages;
}

int VersionManagerStandIn::LiveManagers() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().managers.size());
}

int VersionManagerStandIn::LiveCallbacks() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().callbacks.size());
}

int VersionManagerStandIn::PollCount() {
    std::lock_guard lock(S().mutex);
    return S().polls;
}

// Destroys managers and callback objects without calling any callback. Handles handed out before
// are no longer found afterwards, and the next manager counts as the first again.
void VersionManagerStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    State& s = S();
    s.managers.clear();
    s.callbacks.clear();
    s.scenarios.clear();
    s.created = 0;
    s.createFails = false;
    s.checkResult = true;
    s.lastConfig.reset();
    s.nextStages.clear();
    s.polls = 0;
}

}  // namespace sdk

// --- the entries ------------------------------------------------------------------------------

using sdk::NativeStandIns;
using sdk::S;

extern "C" {

void* CreateVersionManager() {
    // A unique_lock, so that it can be released before Record: the entries here do not hold this
    // mutex while they write to the call log.
    std::unique_lock lock(S().mutex);
    if (S().createFails) {
        lock.unlock();
        NativeStandIns::Record(sdk::kLib, "CreateVersionManager", "null");
        return nullptr;
    }
    auto manager = std::make_unique<sdk::Manager>();
    const auto& scenarios = S().scenarios;
    if (scenarios.empty()) {
        manager->steps = sdk::VersionManagerStandIn::Newest();
    } else {
        // With two scenarios the creations 0, 1, 2 take the indices 0, 1, 1. The subtraction
        // cannot wrap, as the list is not empty in this branch.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(S().created), scenarios.size() - 1);
        manager->steps = scenarios[n];
    }
    ++S().created;
    // Taken before the move below empties the unique_ptr; the address stays the same while the map
    // owns the object.
    void* handle = manager.get();
    S().managers.emplace(handle, std::move(manager));
    lock.unlock();
    NativeStandIns::Record(sdk::kLib, "CreateVersionManager");
    return handle;
}

// Needs a live manager, a live callback object and an accepted configuration. With an unknown
// manager it answers 0 and has nowhere to keep an error code.
std::uint8_t InitVersionMgr(void* manager, void* callback, std::uint32_t size, const std::uint8_t* config) {
    std::string text;
    // The length comes from size, not from a terminating zero. A null config leaves the text
    // empty, which is then refused.
    if (config != nullptr) text.assign(reinterpret_cast<const char*>(config), size);
    std::uint8_t result = 0;
    {
        std::lock_guard lock(S().mutex);
        S().lastConfig = text;
        sdk::Manager* m = sdk::Find(manager);
        auto cb = S().callbacks.find(callback);
        if (m != nullptr) {
            if (cb != S().callbacks.end() && sdk::ConfigAccepted(text)) {
                m->callback = cb->second.get();
                m->initialised = true;
                result = 1;
            } else {
                // An unknown callback handle gets this same code. A callback attached by an
                // earlier successful call stays in place.
                m->lastError = sdk::VersionManagerStandIn::ConfigRefusedCode();
            }
        }
    }
    NativeStandIns::Record(sdk::kLib, "InitVersionMgr",
                           "size=" + std::to_string(size) + " accepted=" + std::to_string(result));
    return result;
}

// Only opens the gate for polling; the first step comes with the next PoolVersionManager. Calling
// it again does not rewind the scenario.
std::uint8_t CheckAppUpdate(void* manager) {
    std::uint8_t result = 0;
    {
        std::lock_guard lock(S().mutex);
        sdk::Manager* m = sdk::Find(manager);
        if (m != nullptr && m->initialised && S().checkResult) {
            m->checking = true;
            result = 1;
        }
    }
    NativeStandIns::Record(sdk::kLib, "CheckAppUpdate", "result=" + std::to_string(result));
    return result;
}

// Chooses one step and updates the manager under the lock, then delivers that step from local
// copies with the lock released.
void PoolVersionManager(void* manager) {
    sdk::VersionStep step;
    sdk::CallBack cb{};
    {
        std::lock_guard lock(S().mutex);
        // Counted before any check, so polls that deliver nothing, even with an unknown handle,
        // show in PollCount.
        ++S().polls;
        sdk::Manager* m = sdk::Find(manager);
        if (m == nullptr || !m->checking || m->ended || m->waitingNextStage || m->callback == nullptr) return;
        if (m->next >= m->steps.size()) {
            m->ended = true;
            return;
        }
        step = m->steps[m->next++];
        // Copied so that a callback may destroy its callback object or release the manager while
        // this call is still running.
        cb = *m->callback;
        using Kind = sdk::VersionStep::Kind;
        // Set before the delivery, so a SetNextStage called from inside onNewVersion already finds
        // the manager waiting.
        if (step.kind == Kind::NewVersion) m->waitingNextStage = true;
        if (step.kind == Kind::Error || step.kind == Kind::Success) m->ended = true;
        if (step.kind == Kind::Error) m->lastError = step.code;
    }
    // The lock is not held here: the client may call back into the manager from its callbacks.
    using Kind = sdk::VersionStep::Kind;
    switch (step.kind) {
        case Kind::Progress:
            if (cb.onProgress) cb.onProgress(cb.userData, step.stage, step.totalSize, step.nowSize);
            break;
        case Kind::NewVersion:
            // The record lives in this call's local step; the client has to copy what it wants to
            // keep. The returned value is not used.
            if (cb.onNewVersion) cb.onNewVersion(cb.userData, &step.info);
            break;
        case Kind::Success:
            if (cb.onSuccess) cb.onSuccess(cb.userData);
            break;
        case Kind::Error:
            if (cb.onError) cb.onError(cb.userData, step.stage, step.code);
            break;
        case Kind::ActionMsg:
            // The C string points into the local step and is valid until the callback returns.
            if (cb.onActionMsg) cb.onActionMsg(cb.userData, step.nullText ? nullptr : step.text.c_str());
            break;
        case Kind::NoticeInstall:
            if (cb.onNoticeInstall) cb.onNoticeInstall(cb.userData, step.nullText ? nullptr : step.text.c_str());
            break;
    }
}

std::uint8_t SetNextStage(void* manager, std::uint8_t goonWork) {
    std::uint8_t result = 0;
    {
        std::lock_guard lock(S().mutex);
        // Noted even if the manager is unknown or not waiting, so the list shows every call and
        // not just the ones that took effect.
        S().nextStages.push_back(goonWork != 0);
        sdk::Manager* m = sdk::Find(manager);
        if (m != nullptr && m->waitingNextStage) {
            m->waitingNextStage = false;
            // Refusing is also a valid answer: the run ends and the result is still 1. Going on
            // delivers nothing by itself; the next poll does.
            if (goonWork == 0) m->ended = true;
            result = 1;
        }
    }
    NativeStandIns::Record(sdk::kLib, "SetNextStage", "goonWork=" + std::to_string(goonWork));
    return result;
}

// Stops delivery from the next poll on; a callback already running is not interrupted. The manager
// lives until ReleaseVersionManager.
void CancelUpdate(void* manager) {
    {
        std::lock_guard lock(S().mutex);
        if (sdk::Manager* m = sdk::Find(manager)) m->ended = true;
    }
    NativeStandIns::Record(sdk::kLib, "CancelUpdate");
}

// Detaches the callback and closes the gate, but keeps the position, the ended flag and the last
// error. After a new InitVersionMgr and CheckAppUpdate a run that had not ended resumes at its
// next step.
void UnitVersionMgr(void* manager) {
    {
        std::lock_guard lock(S().mutex);
        if (sdk::Manager* m = sdk::Find(manager)) {
            m->initialised = false;
            m->checking = false;
            m->callback = nullptr;
        }
    }
    NativeStandIns::Record(sdk::kLib, "UnitVersionMgr");
}

void ReleaseVersionManager(void* manager) {
    {
        std::lock_guard lock(S().mutex);
        // An unknown handle erases nothing. The callback object is owned separately and needs its
        // own DestroyVersionInfoCallBack.
        S().managers.erase(manager);
    }
    NativeStandIns::Record(sdk::kLib, "ReleaseVersionManager");
}

std::uint32_t GetVersionMgrLastError(void* manager) {
    std::lock_guard lock(S().mutex);
    const sdk::Manager* m = sdk::Find(manager);
    // 0 means no error so far, 1 an unknown manager; a later success does not clear an earlier
    // code.
    return m == nullptr ? 1 : m->lastError;
}

// Offered by the library, not used by the update path: fixed answers.
std::int16_t GetCurDataVersion(void* /*manager*/) { return 7; }
std::uint64_t GetMemorySize(void* /*manager*/) { return 64u << 20; }
std::uint32_t GetActionDownloadSpeed(void* /*manager*/) { return 0; }

void* CreateVersionInfoCallBack(ZorvatNewVersionFn onNewVersion, ZorvatProgressFn onProgress, ZorvatErrorFn onError,
                                ZorvatSuccessFn onSuccess, ZorvatSaveConfigFn saveConfig,
                                ZorvatNoticeInstallFn onNoticeInstall, ZorvatActionMsgFn onActionMsg, void* userData) {
    // The fields are filled by position, so this order must follow the declaration of CallBack.
    auto cb = std::make_unique<sdk::CallBack>(sdk::CallBack{onNewVersion, onProgress, onError, onSuccess, saveConfig,
                                                            onNoticeInstall, onActionMsg, userData});
    void* handle = cb.get();
    {
        std::lock_guard lock(S().mutex);
        S().callbacks.emplace(handle, std::move(cb));
    }
    NativeStandIns::Record(sdk::kLib, "CreateVersionInfoCallBack", "userData=" + sdk::Shown(userData));
    return handle;
}

void DestroyVersionInfoCallBack(void* callback) {
    {
        std::lock_guard lock(S().mutex);
        auto it = S().callbacks.find(callback);
        if (it != S().callbacks.end()) {
            // A manager still holding it delivers nothing more.
            for (auto& entry : S().managers) {
                if (entry.second->callback == it->second.get()) entry.second->callback = nullptr;
            }
            // Comes after the loop, which still compares with the object's address; one callback
            // object may be attached to several managers.
            S().callbacks.erase(it);
        }
    }
    NativeStandIns::Record(sdk::kLib, "DestroyVersionInfoCallBack");
}

void* GetCallBackGCHandle(void* callback) {
    std::lock_guard lock(S().mutex);
    auto it = S().callbacks.find(callback);
    // Null can mean an unknown handle or a callback object created with null user data.
    return it == S().callbacks.end() ? nullptr : it->second->userData;
}

}  // extern "C"

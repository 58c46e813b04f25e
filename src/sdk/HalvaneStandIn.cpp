// The "halvane" stand-in: the cloud SDK's start-up, logger, plug-in switch, connector factory,
// user information, resource ids and quit.
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "sdk/NativeStandIns.h"
#include "sdk/StandInWire.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";

// What the client last handed over, together with the answers scripted by the test. The mutex
// guards all of it and is not recursive.
struct State {
    std::mutex mutex;
    std::int32_t initResult = 0;
    // Empty optional means halvane_init has not been called since the last Reset; a call with no
    // bytes leaves an empty vector instead.
    std::optional<std::vector<std::uint8_t>> initBytes;
    std::optional<std::vector<std::uint8_t>> userInfoBytes;
    bool quit = false;
    DrovelLogCallback logger = nullptr;
    std::int32_t loggerPriority = 0;
    std::map<std::pair<std::string, std::string>, std::int32_t> resourceIds;
};

State& S() {
    static State state;
    return state;
}

// The plug-ins that the stand-in's SDK carries.
const char* const kPlugins[] = {"NexLogin", "Mirelle", "WinAccount", "Custom", "StoreA", "StoreB", "StoreC", "StoreD"};

// A stand-in for the connector factory that halvane_get_connector_factory_instance hands out.
struct ConnectorFactory {
    // The object is never read. Its address serves as the factory handle.
    int unused = 0;
} gFactory;

// Null or a length of 0 or less gives an empty vector, so the pointer is never advanced by a
// negative count.
std::vector<std::uint8_t> Copy(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length <= 0) return {};
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::string Text(const char* s) { return s == nullptr ? "(null)" : "\"" + std::string(s) + "\""; }

}  // namespace

void HalvaneStandIn::SetInitResult(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().initResult = code;
}

std::optional<std::vector<std::uint8_t>> HalvaneStandIn::LastInitBytes() {
    std::lock_guard lock(S().mutex);
    return S().initBytes;
}

std::optional<std::vector<std::uint8_t>> HalvaneStandIn::LastUserInfoBytes() {
    std::lock_guard lock(S().mutex);
    return S().userInfoBytes;
}

bool HalvaneStandIn::QuitCalled() {
    std::lock_guard lock(S().mutex);
    return S().quit;
}

bool HalvaneStandIn::HasLogger() {
    std::lock_guard lock(S().mutex);
    return S().logger != nullptr;
}

std::int32_t HalvaneStandIn::LoggerPriority() {
    std::lock_guard lock(S().mutex);
    return S().loggerPriority;
}

// Passes any priority on: the one given with the logger is stored for LoggerPriority and filters
// nothing here.
void HalvaneStandIn::EmitLog(std::int32_t priority, const std::string& text) {
    DrovelLogCallback logger;
    {
        std::lock_guard lock(S().mutex);
        // Copied so that the callback runs without the lock and can itself set another logger
        // without deadlocking.
        logger = S().logger;
    }
    if (logger != nullptr) logger(priority, text.c_str());
}

void HalvaneStandIn::EmitLogFromThread(std::int32_t priority, const std::string& text) {
    // The logger runs on a different thread but has finished by the time this returns, so a test
    // can check its effects directly. A callback that waits for the calling thread would hang,
    // because that thread is blocked in join.
    std::thread([priority, text] { EmitLog(priority, text); }).join();
}

// The name and type form the key together, so one name can have an id per type; setting the same
// pair again replaces the id.
void HalvaneStandIn::SetResourceId(const std::string& name, const std::string& type, std::int32_t id) {
    std::lock_guard lock(S().mutex);
    S().resourceIds[{name, type}] = id;
}

std::vector<std::string> HalvaneStandIn::KnownPlugins() { return {std::begin(kPlugins), std::end(kPlugins)}; }

void HalvaneStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().initResult = 0;
    S().initBytes.reset();
    S().userInfoBytes.reset();
    S().quit = false;
    S().logger = nullptr;
    S().loggerPriority = 0;
    S().resourceIds.clear();
}

}  // namespace sdk

using sdk::NativeStandIns;

extern "C" {

std::int32_t halvane_init(const std::uint8_t* info, std::int32_t length) {
    // The record is PluginName, GameId, GameKey; the key is shown only as the mask.
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    // The reads must follow the record's order, since each starts where the one before ended.
    // Whether they all succeeded is asked once, after the last.
    const std::string plugin = r.Str();
    const std::int64_t gameId = r.I64();
    const std::string key = r.Str();
    std::string detail = r.Ok() ? "PluginName=\"" + plugin + "\" GameId=" + std::to_string(gameId) +
                                      " GameKey=" + (key.empty() ? "\"\"" : NativeStandIns::kMask)
                                : "undecodable record of " + std::to_string(length) + " bytes";
    NativeStandIns::Record(sdk::kLib, "halvane_init", std::move(detail));
    std::lock_guard lock(sdk::S().mutex);
    // The bytes are kept as received, even when they could not be decoded, and the answer is the
    // scripted one in either case. Decoding serves the log alone.
    sdk::S().initBytes = sdk::Copy(info, length);
    return sdk::S().initResult;
}

// A null callback removes the logger but still stores the priority.
void halvane_setDrovelLogger(std::int32_t priority, DrovelLogCallback callback) {
    NativeStandIns::Record(sdk::kLib, "halvane_setDrovelLogger",
                           "priority=" + std::to_string(priority) + (callback ? " callback" : " no callback"));
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().logger = callback;
    sdk::S().loggerPriority = priority;
}

bool halvane_switchplugin(const char* pluginName) {
    NativeStandIns::Record(sdk::kLib, "halvane_switchplugin", sdk::Text(pluginName));
    if (pluginName == nullptr) return false;
    for (const char* known : sdk::kPlugins) {
        // The string_view makes this compare characters instead of pointers. The match is exact,
        // including case: "Mirelle" is known and "mirelle" is not.
        if (std::string_view(pluginName) == known) return true;
    }
    return false;
}

void* halvane_get_connector_factory_instance() {
    NativeStandIns::Record(sdk::kLib, "halvane_get_connector_factory_instance");
    return &sdk::gFactory;
}

// Each call replaces the bytes of the one before. An undecodable record changes only the log text
// and is stored all the same.
void halvane_setUserInfo(const std::uint8_t* info, std::int32_t length) {
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    const std::int32_t channel = r.I32();
    const std::string openId = r.Str();
    NativeStandIns::Record(sdk::kLib, "halvane_setUserInfo",
                           r.Ok() ? "ChannelID=" + std::to_string(channel) + " OpenID=\"" + openId + "\""
                                  : "undecodable record of " + std::to_string(length) + " bytes");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().userInfoBytes = sdk::Copy(info, length);
}

std::int32_t halvane_utils_get_res_id(const char* resourceName, const char* typeName) {
    NativeStandIns::Record(sdk::kLib, "halvane_utils_get_res_id", sdk::Text(resourceName) + " " + sdk::Text(typeName));
    // Must come before the lookup, which builds strings from both pointers; doing that from null
    // is undefined. The answer 0 is the same as for an unknown pair.
    if (resourceName == nullptr || typeName == nullptr) return 0;
    std::lock_guard lock(sdk::S().mutex);
    auto it = sdk::S().resourceIds.find({resourceName, typeName});
    return it == sdk::S().resourceIds.end() ? 0 : it->second;
}

void halvane_quit() {
    NativeStandIns::Record(sdk::kLib, "halvane_quit");
    std::lock_guard lock(sdk::S().mutex);
    // Only sets the flag: the other entries keep working afterwards, and a new halvane_init does
    // not clear it. Reset does.
    sdk::S().quit = true;
}

}  // extern "C"

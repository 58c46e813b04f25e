// The "hrobot" stand-in: the test robot's view, which reports its opening with the show notice
// and its address with the URL notice, and its closing with the close notice, inside the call.
#include <mutex>
#include <utility>

#include "sdk/NativeStandIns.h"

namespace sdk {

namespace {

constexpr const char* kLib = "hrobot";
constexpr const char* kDefaultUrlBase = "http://127.0.0.1/hrobot/view?param=";

// One view shared by the whole process. The three callbacks are null until the client sets them,
// and a null one is skipped.
struct State {
    std::mutex mutex;
    std::string urlBase = kDefaultUrlBase;
    bool showing = false;
    HRobotURLCallbackFn url = nullptr;
    HRobotNoticeCallbackFn show = nullptr;
    HRobotNoticeCallbackFn close = nullptr;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

// Takes effect at the next HRobot_Show, which builds its address then; a view already showing is
// not told.
void HRobotStandIn::SetUrlBase(std::string base) {
    std::lock_guard lock(S().mutex);
    S().urlBase = std::move(base);
}

std::string HRobotStandIn::UrlBase() {
    std::lock_guard lock(S().mutex);
    return S().urlBase;
}

bool HRobotStandIn::Showing() {
    std::lock_guard lock(S().mutex);
    return S().showing;
}

// Clears the showing flag without calling the close callback, and forgets the callbacks, so the
// client must register them again.
void HRobotStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().urlBase = kDefaultUrlBase;
    S().showing = false;
    S().url = nullptr;
    S().show = nullptr;
    S().close = nullptr;
}

}  // namespace sdk

using sdk::NativeStandIns;

extern "C" {

void HRobot_Show(const char* param) {
    // A null parameter counts as empty, so the address is then the base alone.
    const std::string text = param == nullptr ? "" : param;
    NativeStandIns::Record(sdk::kLib, "HRobot_Show", "\"" + text + "\"");
    HRobotNoticeCallbackFn show;
    HRobotURLCallbackFn url;
    std::string address;
    {
        // Everything needed is copied under the lock and the callbacks run after it is released. A
        // callback may then call HRobot_Close or a setter, which would deadlock on this mutex if
        // it were still held.
        std::lock_guard lock(sdk::S().mutex);
        sdk::S().showing = true;
        show = sdk::S().show;
        url = sdk::S().url;
        // The parameter is appended as it is, with no URL encoding.
        address = sdk::S().urlBase + text;
    }
    if (show != nullptr) show();
    // The pointer is valid only during the callback, as the address is a local string; a client
    // that needs it later must copy it.
    if (url != nullptr) url(address.c_str());
}

void HRobot_Close() {
    NativeStandIns::Record(sdk::kLib, "HRobot_Close");
    HRobotNoticeCallbackFn close;
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::S().showing = false;
        close = sdk::S().close;
    }
    // Called even when the view was not showing, so two closes give two notices.
    if (close != nullptr) close();
}

// Replaces the earlier callback; null removes it. The setters below work the same way.
void HRobot_SetURLCallback(HRobotURLCallbackFn callback) {
    NativeStandIns::Record(sdk::kLib, "HRobot_SetURLCallback", callback ? "callback" : "no callback");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().url = callback;
}

void HRobot_SetHRobotShowCallback(HRobotNoticeCallbackFn callback) {
    NativeStandIns::Record(sdk::kLib, "HRobot_SetHRobotShowCallback", callback ? "callback" : "no callback");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().show = callback;
}

void HRobot_SetHRobotCloseCallback(HRobotNoticeCallbackFn callback) {
    NativeStandIns::Record(sdk::kLib, "HRobot_SetHRobotCloseCallback", callback ? "callback" : "no callback");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().close = callback;
}

}  // extern "C"

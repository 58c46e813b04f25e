/*
 * Forwards show and close requests to the native robot library and routes its three notices back
 * to script callbacks. Each setter keeps its callback in a static slot and registers a plain
 * static relay, since a C function pointer cannot carry a std::function's state. A notice enters
 * through the relay, which calls whatever the slot holds at that moment.
 */
#include "cloud/HRobotEngine.h"

#include <utility>

#include "cloud/NativeLibrary.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane::HRobot {

namespace {

const NativeEntry<decltype(HRobot_Show)> kShow{HRobotEngine::LibName, "HRobot_Show"};
const NativeEntry<decltype(HRobot_Close)> kClose{HRobotEngine::LibName, "HRobot_Close"};
const NativeEntry<decltype(HRobot_SetURLCallback)> kSetUrl{HRobotEngine::LibName, "HRobot_SetURLCallback"};
const NativeEntry<decltype(HRobot_SetHRobotShowCallback)> kSetShow{HRobotEngine::LibName,
                                                                   "HRobot_SetHRobotShowCallback"};
const NativeEntry<decltype(HRobot_SetHRobotCloseCallback)> kSetClose{HRobotEngine::LibName,
                                                                     "HRobot_SetHRobotCloseCallback"};

// A copy of the stored callback, so that a callback that replaces itself finishes its own call.
template <class F>
F Copy(const F& f) {
    return f;
}

}  // namespace

void HRobotEngine::Show(const std::string& param) { kShow(param.c_str()); }

void HRobotEngine::Close() { kClose(); }

void HRobotEngine::SetURLCallback(HRobotURLCallback callback) {
    urlCallback_ = std::move(callback);
    // The slot is filled first, so a notice raised during registration already finds the new
    // callback.
    kSetUrl(&URLCallback);
}

void HRobotEngine::SetHRobotShowCallback(HRobotShowCallback callback) {
    showCallback_ = std::move(callback);
    kSetShow(&ShowCallback);
}

void HRobotEngine::SetHRobotCloseCallback(HRobotCloseCallback callback) {
    closeCallback_ = std::move(callback);
    kSetClose(&CloseCallback);
}

void HRobotEngine::URLCallback(const char* url) {
    // A null url arrives as an empty view. The view borrows the native text, so a callback that
    // keeps the URL must copy it.
    if (auto f = Copy(urlCallback_)) f(url == nullptr ? std::string_view() : std::string_view(url));
}

void HRobotEngine::ShowCallback() {
    if (auto f = Copy(showCallback_)) f();
}

void HRobotEngine::CloseCallback() {
    if (auto f = Copy(closeCallback_)) f();
}

void HRobotEngine::ResetForTesting() {
    urlCallback_ = nullptr;
    showCallback_ = nullptr;
    closeCallback_ = nullptr;
}

}  // namespace Halvane::HRobot

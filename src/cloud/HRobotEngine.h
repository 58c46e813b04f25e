// The test robot's facade for scripts: shows and closes the publisher's test-robot view (native
// library "hrobot") and hands its three notices (the view's URL, shown, closed) to the callbacks
// that scripts set. The native library calls the relays on the main thread; they call the stored
// callbacks directly.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Type.h"

namespace Halvane::HRobot {

class HRobotEngine : public engine::Typed {
    KIV_TYPE(HRobotEngine, engine::Typed, "Halvane.HRobot.HRobotEngine")

    static constexpr const char* LibName = "hrobot";

    using HRobotURLCallback = std::function<void(std::string_view url)>;
    using HRobotShowCallback = std::function<void()>;
    using HRobotCloseCallback = std::function<void()>;

    static void Show(const std::string& param);
    static void Close();
    // Each stores its callback (none clears it) and registers its relay with the native library.
    static void SetURLCallback(HRobotURLCallback callback);
    static void SetHRobotShowCallback(HRobotShowCallback callback);
    static void SetHRobotCloseCallback(HRobotCloseCallback callback);

    // The relays the native library calls: each calls its stored callback, if any.
    static void URLCallback(const char* url);
    static void ShowCallback();
    static void CloseCallback();

    // Forgets the stored callbacks (tests).
    static void ResetForTesting();

private:
    static inline HRobotURLCallback urlCallback_;
    static inline HRobotShowCallback showCallback_;
    static inline HRobotCloseCallback closeCallback_;
};

}  // namespace Halvane::HRobot

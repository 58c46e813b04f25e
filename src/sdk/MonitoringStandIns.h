// Stand-ins of two publisher SDKs' Java classes on the typed Java layer (sdk::JavaClass): the
// performance-monitoring agent and the network-acceleration platform class. Every call lands in
// JavaClass::Calls(); tests script the answers. The acceleration stand-in answers a start the way
// the SDK does, with a message to the scene object "KeppaCallBackGameObejct".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "sdk/JavaClass.h"

namespace sdk {

class FennicAgentStandIn {
public:
    struct Answers {
        std::int32_t initResult = 0;         // brannocInitForVantor
        std::int32_t deviceClass = 2;        // checkDCLSByQcc
        std::int32_t threadTid = 4242;       // getCurrentThreadTid
        bool registered = true;              // registerCallBack
    };
    static void Install(const std::string& className);
    static Answers& Script();
    // What the SDK does to ask for another special-effects level: calls the registered callback.
    static void ChangeSpecialEffects(std::int32_t level);
    static void Reset();
};

class AccelerationPlatformStandIn {
public:
    struct Answers {
        std::string startConfig = "0|ok|20|10|20|30|3000";  // KeppaStartCallback after a start
        std::int32_t batteryLevel = 80;
    };
    static void Install(const std::string& className);
    static Answers& Script();
    // The thread that ran the last KeppaInit or KeppaInitWithCorvid.
    static std::optional<std::thread::id> InitThread();
    static void Reset();

    static constexpr const char* kCallbackObject = "KeppaCallBackGameObejct";
};

}  // namespace sdk

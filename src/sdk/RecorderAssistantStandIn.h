// Stand-in of the game-recording SDK's Java assistant class: its static methods on the typed Java
// layer (sdk::JavaClass), with a plausible recorder behind them. It answers as the SDK does, by
// messages to the scene object "RekkonVantorNotify", delivered on the main thread at the next
// engine::ServiceLoop::Tick(). Tests script the answers and read every call from
// JavaClass::Calls(). Main thread only, like the bridge that calls it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sdk {

class RecorderAssistantStandIn {
public:
    // What the SDK answers; tests change them before the call that answers.
    struct Answers {
        std::string features = "3";          // OnCheckSupportedSDKFeatureCompletion
        std::string permission = "true";     // OnFinishCheckSDKPremission
        std::string momentStatus = "2";      // onStartMomentRecordingStatus (2: recording)
        std::string judgementStatus = "2";   // onStartJudgementRecordingStatus
        // StopMomentRecordingDuration; none: the recorded time on the stand-in's clock.
        std::optional<std::string> duration;
    };

    // Defines the assistant class `className` and the engine's Java player class `playerClass`
    // with a current activity (none: the player class is left out).
    static void Install(const std::string& className, const std::optional<std::string>& playerClass);
    static Answers& Script();
    // The SDK's clock in milliseconds (getSystemCurrentTimeMillis).
    static void SetClock(std::int64_t millis);
    static void Reset();

    static constexpr const char* kNotifyObject = "RekkonVantorNotify";
};

}  // namespace sdk

// Demo.Heartbeat: the sample scene's one component until the real start-up takes its place. It
// logs a line each `interval` seconds of frame time, counts the runs in the player preferences
// ("Demo.Heartbeat.runs") and quits the application after `quitAfter` seconds.
#pragma once

#include "engine/Component.h"

namespace demo {

class Heartbeat : public engine::Component {
    KIV_TYPE(Heartbeat, engine::Component, "Demo.Heartbeat")

    // quitAfter for heartbeats whose scene does not set it (kiv-client passes --seconds).
    static void SetDefaultQuitAfter(double seconds);

    Heartbeat();
    double interval() const { return interval_; }
    double quitAfter() const { return quitAfter_; }
    int beats() const { return beats_; }

    // "interval" (seconds, > 0) and "quitAfter" (seconds; 0 or less never quits).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;

private:
    double interval_ = 1.0;
    double quitAfter_;
    double nextBeat_ = 0;
    int beats_ = 0;
    bool quitting_ = false;
};

}  // namespace demo

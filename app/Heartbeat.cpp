/*
 * A component that logs a beat at a fixed interval and asks the application to quit after a set
 * time, both measured on unscaled time. The constructor takes the shared default quit time,
 * SetField may replace it, Start plans the first beat and Update does the rest.
 */
#include "app/Heartbeat.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"

namespace demo {

namespace {
double defaultQuitAfter = 3.0;
constexpr double kEpsilon = 1e-6;
constexpr const char* kRunsKey = "Demo.Heartbeat.runs";

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}
}  // namespace

// Reaches only heartbeats constructed afterwards, so call it before the scene is built.
void Heartbeat::SetDefaultQuitAfter(double seconds) { defaultQuitAfter = seconds; }

Heartbeat::Heartbeat() : quitAfter_(defaultQuitAfter) {}

bool Heartbeat::SetField(std::string_view name, const nlohmann::json& value) {
    // The interval must stay above zero: Start divides by it, and the loop in Update ends only
    // because each beat moves nextBeat_ forward.
    if (name == "interval" && value.is_number() && value.get<double>() > 0) {
        interval_ = value.get<double>();
        return true;
    }
    if (name == "quitAfter" && value.is_number()) {
        quitAfter_ = value.get<double>();
        return true;
    }
    return Component::SetField(name, value);
}

void Heartbeat::Start() {
    const int runs = engine::PlayerPrefs::GetInt(kRunsKey, 0) + 1;
    engine::PlayerPrefs::SetInt(kRunsKey, runs);
    engine::Debug::Log("Heartbeat: run " + std::to_string(runs) + ", platform " +
                       engine::ToString(engine::Application::platform()));
    // Beats fall on whole multiples of the interval since the player started.
    nextBeat_ = (std::floor(engine::Time::unscaledTime() / interval_ + kEpsilon) + 1) * interval_;
}

void Heartbeat::Update() {
    const double now = engine::Time::unscaledTime();
    // Catches up after a long frame: with an interval of 1, a next beat at 1 and now at 3.2, it
    // logs three beats, all stamped 3.20.
    while (now + kEpsilon >= nextBeat_) {
        ++beats_;
        engine::Debug::Log("Heartbeat " + std::to_string(beats_) + " at " + Seconds(now) + " s");
        nextBeat_ += interval_;
    }
    // quitting_ keeps later frames from asking to quit again.
    if (!quitting_ && quitAfter_ > 0 && now + kEpsilon >= quitAfter_) {
        quitting_ = true;
        engine::Debug::Log("Heartbeat: quitting after " + Seconds(now) + " s");
        engine::Application::Quit(0);
    }
}

void Heartbeat::OnApplicationQuit() {
    engine::Debug::Log("Heartbeat: application quit after " + std::to_string(beats_) + " beats");
}

}  // namespace demo

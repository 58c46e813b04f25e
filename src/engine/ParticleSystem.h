// The particle-system stand-in: a play state (playing, paused, stopped) and a clock that moves by
// the scaled frame time times the main module's simulation speed. Nothing is emitted or drawn.
// Play, Pause and Stop act on the system's descendants' systems too unless told otherwise.
// Main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {

class ParticleSystem : public Component {
    KIV_TYPE(ParticleSystem, Component, "Engine.ParticleSystem")

    // The main module: a view of its system's settings, as cheap to copy as a handle.
    class MainModule {
    public:
        MainModule() = default;
        explicit MainModule(ParticleSystem* system) : system_(system) {}
        float simulationSpeed() const { return system_ ? system_->simulationSpeed_ : 0; }
        void SetSimulationSpeed(float speed) {
            if (system_) system_->simulationSpeed_ = speed;
        }
        bool playOnAwake() const { return system_ && system_->playOnAwake_; }
        void SetPlayOnAwake(bool v) {
            if (system_) system_->playOnAwake_ = v;
        }

    private:
        Ref<ParticleSystem> system_;
    };

    MainModule main() { return MainModule(this); }

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Stops and rewinds.
    void Stop(bool withChildren = true);
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    // Seconds simulated since it last started.
    float time() const { return time_; }

    // Starts playing on enable when the main module's playOnAwake is set (the default).
    void OnEnable() override;
    void Update() override;
    // "simulationSpeed" (number) and "playOnAwake" (bool).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    enum class State { Stopped, Playing, Paused };
    template <class F>
    void ForTree(bool withChildren, const F& f);

    State state_ = State::Stopped;
    float time_ = 0;
    float simulationSpeed_ = 1;
    bool playOnAwake_ = true;
};

}  // namespace engine

/*
 * Runs a play state and a clock that Update moves forward only while playing. Play, Pause and Stop
 * go through ForTree, which applies one change to this system alone or to each system in its
 * subtree.
 */
#include "engine/ParticleSystem.h"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
void Collect(Transform& t, std::vector<Ref<ParticleSystem>>& out) {
    for (ParticleSystem* p : t.sceneObject().GetComponents<ParticleSystem>()) out.emplace_back(p);
    for (int i = 0; i < t.childCount(); ++i) Collect(*t.GetChild(i), out);
}
}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, const F& f) {
    if (!withChildren) return f(*this);
    std::vector<Ref<ParticleSystem>> all;
    Collect(transform(), all);
    // The systems are gathered before the first change and held by handle, so one destroyed
    // meanwhile is skipped.
    for (const auto& p : all) {
        if (p) f(*p.Get());
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) {
        // Only a stopped system rewinds; one paused at 2.5 s goes on from 2.5.
        if (p.state_ == State::Stopped) p.time_ = 0;
        p.state_ = State::Playing;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) { p.state_ = State::Paused; });
}

void ParticleSystem::Stop(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) {
        p.state_ = State::Stopped;
        p.time_ = 0;
    });
}

void ParticleSystem::OnEnable() {
    // Not the children: each one starts from its own OnEnable, by its own playOnAwake_.
    if (playOnAwake_) Play(false);
}

void ParticleSystem::Update() {
    if (state_ != State::Playing) return;
    const float step = Time::deltaTime() * simulationSpeed_;
    // A negative, zero, infinite or NaN step leaves the clock alone; 0.02 s at speed 2 adds 0.04.
    if (std::isfinite(step) && step > 0) time_ += step;
}

bool ParticleSystem::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "simulationSpeed") {
        if (!value.is_number()) return false;
        simulationSpeed_ = value.get<float>();
        return true;
    }
    if (name == "playOnAwake") {
        if (!value.is_boolean()) return false;
        playOnAwake_ = value.get<bool>();
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine

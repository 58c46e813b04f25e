// The per-frame looper: raises the start script's beat tables each frame. On its first Start it
// takes references to the global tables "UpdateBeat", "LateUpdateBeat" and "FixedUpdateBeat"
// (a missing one raises "Lua table {name} not exists" and the looper destroys itself). Update
// raises UpdateBeat:Call(deltaTime, unscaledDeltaTime) and then lets the state release the
// references given up since the last frame; LateUpdate and FixedUpdate raise theirs (the fixed one
// with the fixed time step). A script error inside a beat surfaces from that engine call.
#pragma once

#include "engine/Component.h"
#include "lunex/LuaRef.h"

namespace lunex {

class LuaState;

class FrameLooper : public engine::Component {
    KIV_TYPE(FrameLooper, engine::Component, "Lunex.FrameLooper")

    // The state whose beats this looper raises. Not owned: the host keeps the state and calls
    // Destroy() before disposing it.
    void SetState(LuaState* state) { state_ = state; }
    LuaState* GetState() const { return state_; }

    // Releases the three beat references; the looper raises nothing afterwards.
    void Destroy();

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void Raise(const LuaTablePtr& beat, int argc, double a = 0, double b = 0);
    bool Usable() const;

    LuaState* state_ = nullptr;
    LuaTablePtr update_;
    LuaTablePtr lateUpdate_;
    LuaTablePtr fixedUpdate_;
    LuaFunctionPtr caller_;
};

}  // namespace lunex

/*
 * Looks up the beat tables once in Start, then raises each one from its engine callback through a
 * single protected script function. Usable gates the callbacks, so they do nothing before Start
 * has filled caller_ or after Destroy has emptied it. Update also runs Collect, whether its beat
 * succeeds or throws.
 */
#include "lunex/FrameLooper.h"

#include "engine/Time.h"
#include "lunex/LuaState.h"

namespace lunex {

namespace {

// beat:Call(...) in protected mode; written against the stack so that no C++ frame is skipped by
// a script error.
int CallBeat(lua_State* L) {
    // With two arguments the stack goes from beat, a, b to Call, beat, a, b: the beat stays first
    // as self, and the top of 4 less the function gives 3 arguments.
    lua_getfield(L, 1, "Call");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

void Release(LuaRefPtr ref) {
    if (ref) ref->Dispose();
}

}  // namespace

bool FrameLooper::Usable() const { return state_ != nullptr && !state_->IsDisposed() && caller_ && caller_->IsAlive(); }

void FrameLooper::Start() {
    if (state_ == nullptr || state_->IsDisposed()) return;
    const char* names[] = {"UpdateBeat", "LateUpdateBeat", "FixedUpdateBeat"};
    LuaTablePtr* slots[] = {&update_, &lateUpdate_, &fixedUpdate_};
    for (int i = 0; i < 3; ++i) {
        *slots[i] = state_->GetGlobalTable(names[i]);
        if (!*slots[i]) {
            // Tables found before the missing one already hold references, so they are released
            // before the throw.
            Destroy();
            engine::Object::Destroy(this);
            throw LuaException(std::string("Lua table ") + names[i] + " not exists");
        }
    }
    lua_State* L = state_->L();
    lua_pushcfunction(L, &CallBeat);
    caller_ = state_->ToLuaFunction(L, -1);
    lua_pop(L, 1);
}

void FrameLooper::Raise(const LuaTablePtr& beat, int argc, double a, double b) {
    caller_->BeginCall();
    caller_->PushArg(beat);
    if (argc > 0) caller_->PushArg(a);
    if (argc > 1) caller_->PushArg(b);
    // A failing Run ends the call itself before it throws, so EndCall is needed only on success.
    caller_->Run();
    caller_->EndCall();
}

void FrameLooper::Update() {
    if (!Usable() || !update_) return;
    try {
        Raise(update_, 2, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
    } catch (...) {
        // The releases given up this frame still happen; the error goes on to the engine.
        state_->Collect();
        throw;
    }
    state_->Collect();
}

void FrameLooper::LateUpdate() {
    if (Usable() && lateUpdate_) Raise(lateUpdate_, 0);
}

void FrameLooper::FixedUpdate() {
    if (Usable() && fixedUpdate_) Raise(fixedUpdate_, 1, engine::Time::fixedDeltaTime());
}

void FrameLooper::Destroy() {
    bool live = state_ != nullptr && !state_->IsDisposed();
    if (live) {
        // Moving the pointers out empties the fields, so OnDestroy after an explicit Destroy
        // releases nothing twice.
        Release(std::move(update_));
        Release(std::move(lateUpdate_));
        Release(std::move(fixedUpdate_));
        Release(std::move(caller_));
    }
    update_.reset();
    lateUpdate_.reset();
    fixedUpdate_.reset();
    caller_.reset();
}

void FrameLooper::OnDestroy() { Destroy(); }

}  // namespace lunex

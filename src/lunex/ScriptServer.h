// A script state served apart from the game's, for scripts the host downloaded itself: the state
// with its own loader and error hooks, registration through registries found by name, and a
// helper scene object that survives scene loads and drives the state each frame (deferred
// releases, the wait helpers' timers). Everything the registries add follows the true-first
// convention (Convention.h); the utility table "LunexUtil" (LuaSentry.h) is there too. The
// server's own log lines go to its log sinks (the runtime's debug log until set). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "lunex/LuaState.h"

namespace lunex {

// The helper's component: drains the state's deferred releases every frame and hosts its waits.
class ScriptServerDriver : public engine::Component {
    KIV_TYPE(ScriptServerDriver, engine::Component, "Lunex.ScriptServerDriver")

    void SetState(LuaState* state) { state_ = state; }
    void Update() override;

private:
    LuaState* state_ = nullptr;
};

class ScriptServer {
public:
    // One registration action: registers one class on the native state.
    using BindAction = void (*)(lua_State* L);
    using BindList = std::vector<BindAction>;
    // The registry's list for a name, or none when no registry has that name.
    using RegistryLookup = std::function<std::function<BindList()>(const std::string& name)>;

    // The name of the helper scene object.
    static constexpr const char* kHelperName = "ScriptServerHelper";

    ScriptServer() = default;
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Opens the state, runs the runtime's start script "lunex.lua" when startScript is set (read
    // through the process-wide file loader, before the hooks are in place), sets the hooks,
    // creates the helper and runs every action of each named registry, registries in the given
    // order. A missing registry, a failing action or a failing start script is handed to the
    // error hook, the server closes again and Open returns false. Opening an open server closes
    // it first.
    bool Open(LuaState::LoaderHook loader, LuaState::ErrorHook errors, const RegistryLookup& lookup,
              const std::vector<std::string>& registries, bool startScript = false);

    // Where the server's information and error lines go.
    using LogSink = std::function<void(const std::string& line)>;
    void SetLogSinks(LogSink info, LogSink error);
    // Destroys the helper (and with it the timers), then closes the state; callbacks and
    // references into it read as released from here on. A second call does nothing.
    void Close();

    bool IsOpen() const { return state_ != nullptr; }
    // The state, or null when closed.
    LuaState* State() const { return state_.get(); }
    engine::SceneObject* Helper() const { return helper_.Get(); }

private:
    void Info(const std::string& line) const;
    void Error(const std::string& line) const;

    LogSink info_;
    LogSink error_;
    std::unique_ptr<LuaState> state_;
    engine::Ref<engine::SceneObject> helper_;
};

}  // namespace lunex

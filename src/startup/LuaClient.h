// The script host: the component that owns the client's one script state for the whole run.
// Init creates the state, registers the search folders, opens the Lua C modules, binds the
// script-visible classes, starts the runtime's own script, attaches the per-frame looper and runs
// the bootstrap script. Scene loads reach the script global "OnLevelWasLoaded"; quit and
// destruction call "OnApplicationQuit" once and dispose the state. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "lunex/FrameLooper.h"
#include "lunex/LuaRef.h"
#include "lunex/LuaState.h"

namespace Framework {

class LuaClient : public engine::Component {
    KIV_TYPE(LuaClient, engine::Component, "Framework.LuaClient")

    LuaClient();
    ~LuaClient() override;

    // The running host; none before it wakes and after Destroy.
    static LuaClient* Instance() { return instance_.Get(); }
    // The state of Instance(). With no host (or a disposed state) it raises
    // lunex::NullReferenceError; callers test Instance() first.
    static lunex::LuaState& GetMainState();

    // The per-frame looper, or null.
    lunex::FrameLooper* GetLooper() const { return loop_.Get(); }

    // The whole start of the state. Errors leave it where they happen: a folder that is not
    // absolute, a missing bootstrap script ("cannot open {name}: No such file or directory" and
    // the loader's report) or a script error raise lunex::LuaException; a missing binding
    // registry raises std::runtime_error. A second call on a host whose state exists is refused
    // with lunex::LuaException.
    void Init(const std::vector<std::string>& searchPaths, const std::string& startMainLuaFilePath);
    // Calls the script global "Main" when it exists.
    void CallMain();

    // Calls "OnLevelWasLoaded" with the build index, when the scripts define it.
    void OnLevelLoaded(int level);

    const std::string& startMainLuaFilePath() const { return startMainLuaFilePath_; }
    lunex::LuaState* luaState() const { return luaState_.get(); }

    // Engine events.
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

protected:
    virtual void InitLoader();
    virtual void LoadLuaFiles();
    virtual void OpenLibs();
    virtual void StartMain();
    // Makes the script-visible classes ("LuaBinder"."Bind", found by name) and the delegate
    // bridges reachable, and registers the wait helpers with this component running the waits.
    // Without the binding registry it raises std::runtime_error.
    virtual void Bind();
    virtual void OnLoadFinished();
    // Tells the scripts about the quit and disposes the state; only the first call does anything.
    virtual void Destroy();

    void StartLooper();

private:
    void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

    static inline engine::Ref<LuaClient> instance_;

    std::unique_ptr<lunex::LuaState> luaState_;
    engine::Ref<lunex::FrameLooper> loop_;
    lunex::LuaFunctionPtr levelLoaded_;
    std::string startMainLuaFilePath_;
    int sceneLoadedHandler_ = 0;  // 0 while not subscribed
};

}  // namespace Framework

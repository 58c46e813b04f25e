#include "startup/LuaClient.h"

#include <exception>

#include "bindings/NamedEntries.h"
#include "core/CLogger.h"
#include "engine/SceneObject.h"
#include "luamods/LuaMods.h"
#include "lunex/Delegate.h"
#include "lunex/Exceptions.h"
#include "lunex/FileLoader.h"
#include "lunex/Waits.h"
#include "startup/CSGameUtils.h"
#include "startup/DelegateFactoryUtil.h"

namespace Framework {

LuaClient::LuaClient() = default;

LuaClient::~LuaClient() {
    // The engine runs OnDestroy first; this covers a host torn down without it.
    Destroy();
}

lunex::LuaState& LuaClient::GetMainState() {
    LuaClient* host = Instance();
    if (host == nullptr || !host->luaState_) throw lunex::NullReferenceError("LuaClient.GetMainState: there is no script host");
    return *host->luaState_;
}

void LuaClient::Awake() {
    instance_ = engine::Ref<LuaClient>(this);
    // The full collection that tools ask for reaches whichever host is running then.
    Kiv::CSGameUtils::SetMainStateAccessor([]() -> lunex::LuaState* {
        LuaClient* host = LuaClient::Instance();
        return host != nullptr ? host->luaState() : nullptr;
    });
}

void LuaClient::Init(const std::vector<std::string>& searchPaths, const std::string& startMainLuaFilePath) {
    // There is no restart: replacing the state would leave the looper and the scripts' references
    // pointing into the old one.
    if (luaState_) throw lunex::LuaException("LuaClient.Init: the script state already exists");
    luaState_ = std::make_unique<lunex::LuaState>();
    for (const std::string& folder : searchPaths) luaState_->AddSearchFolder(folder);
    startMainLuaFilePath_ = startMainLuaFilePath;
    InitLoader();
    OpenLibs();
    luaState_->SetTop(0);
    Bind();
    LoadLuaFiles();
    if (sceneLoadedHandler_ == 0) {
        engine::Ref<LuaClient> self(this);
        sceneLoadedHandler_ = engine::SceneManager::sceneLoaded().Add([self](engine::Scene scene, engine::LoadSceneMode mode) {
            if (LuaClient* host = self.Get()) host->OnSceneLoaded(scene, mode);
        });
    }
}

void LuaClient::InitLoader() { lunex::LuaFileLoader::Instance(); }

void LuaClient::OpenLibs() {
    luaState_->OpenLibs(luaopen_pb);
    luaState_->OpenLibs(luaopen_protobuf_c);
    luaState_->OpenLibs(luaopen_struct);
    luaState_->OpenLibs(luaopen_lpeg);
    luaState_->OpenLoaded("cjson", luaopen_cjson);
    luaState_->OpenLoaded("cjson.safe", luaopen_cjson_safe);
}

void LuaClient::Bind() {
    // The registry is found by name, so this library does not depend on the binding layer; a
    // program without it fails its start here.
    NamedEntries::Require<void(lunex::LuaState&)>("LuaBinder", "Bind")(*luaState_);
    DelegateFactoryUtil::Init();
    lunex::RegisterWaits(*luaState_, *this);
}

void LuaClient::LoadLuaFiles() { OnLoadFinished(); }

void LuaClient::OnLoadFinished() {
    luaState_->Start();
    StartLooper();
    StartMain();
}

void LuaClient::StartLooper() {
    lunex::FrameLooper* looper = sceneObject().AddComponent<lunex::FrameLooper>();
    looper->SetState(luaState_.get());
    loop_ = engine::Ref<lunex::FrameLooper>(looper);
}

void LuaClient::StartMain() {
    luaState_->DoFile(startMainLuaFilePath_);
    levelLoaded_ = luaState_->GetGlobalFunction("OnLevelWasLoaded");
}

void LuaClient::CallMain() {
    if (luaState_) luaState_->Call("Main");
}

void LuaClient::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode /*mode*/) { OnLevelLoaded(scene.buildIndex()); }

void LuaClient::OnLevelLoaded(int level) {
    if (levelLoaded_ && levelLoaded_->IsAlive()) {
        // A script error must not break the engine's scene load that raised this.
        try {
            levelLoaded_->Invoke<void>(level);
        } catch (const std::exception& e) {
            CLogger::LogError(std::string("OnLevelWasLoaded: ") + e.what());
        }
    }
    // Bridges of delegates that went with the old scene leave the state's delegate map.
    if (luaState_ && luaState_->L() != nullptr) lunex::BridgeRegistry::Of(luaState_->L()).Prune();
}

void LuaClient::OnApplicationQuit() { Destroy(); }

void LuaClient::OnDestroy() { Destroy(); }

void LuaClient::Destroy() {
    if (!luaState_) return;
    if (sceneLoadedHandler_ != 0) {
        engine::SceneManager::sceneLoaded().Remove(sceneLoadedHandler_);
        sceneLoadedHandler_ = 0;
    }
    // The quit notice is the scripts' last call; a failure in it is logged so that the state is
    // still disposed.
    try {
        // Looked up quietly: scripts without the global get no call and no log line.
        lua_State* L = luaState_->L();
        lua_getglobal(L, "OnApplicationQuit");
        const bool defined = lua_type(L, -1) == LUA_TFUNCTION;
        lua_pop(L, 1);
        if (defined) luaState_->Call("OnApplicationQuit");
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("OnApplicationQuit: ") + e.what());
    }
    std::unique_ptr<lunex::LuaState> state = std::move(luaState_);
    if (levelLoaded_) {
        levelLoaded_->Dispose();
        levelLoaded_.reset();
    }
    if (lunex::FrameLooper* looper = loop_.Get()) {
        looper->Destroy();
        // The looper may outlive the state (its own destruction comes later): it must not reach it.
        looper->SetState(nullptr);
    }
    loop_ = engine::Ref<lunex::FrameLooper>();
    state->Dispose();
    state.reset();
    if (instance_.Get() == this) instance_ = engine::Ref<LuaClient>();
}

}  // namespace Framework

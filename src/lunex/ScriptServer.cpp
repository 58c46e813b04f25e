#include "lunex/ScriptServer.h"

#include <exception>
#include <utility>

#include "lunex/Waits.h"

namespace lunex {

void ScriptServerDriver::Update() {
    if (state_ != nullptr && !state_->IsDisposed()) state_->Collect();
}

ScriptServer::~ScriptServer() { Close(); }

bool ScriptServer::Open(LuaState::LoaderHook loader, LuaState::ErrorHook errors, const RegistryLookup& lookup,
                        const std::vector<std::string>& registries) {
    Close();
    state_ = std::make_unique<LuaState>();
    state_->SetLoaderHook(std::move(loader));
    state_->SetErrorHook(std::move(errors));
    engine::SceneObject* helper = engine::SceneObject::Create(kHelperName);
    engine::SceneObject::DontDestroyOnLoad(helper);
    helper_ = engine::Ref<engine::SceneObject>(helper);
    auto* driver = helper->AddComponent<ScriptServerDriver>();
    driver->SetState(state_.get());
    try {
        RegisterWaits(*state_, *driver);
        for (const std::string& name : registries) {
            std::function<BindList()> list = lookup ? lookup(name) : nullptr;
            if (!list) throw LuaException("no script registry named " + name);
            for (BindAction action : list()) {
                if (action != nullptr) action(state_->L());
            }
        }
    } catch (const std::exception& e) {
        state_->ReportError(std::string("the script state could not start: ") + e.what());
        Close();
        return false;
    }
    return true;
}

void ScriptServer::Close() {
    // At once: a helper left to the end of the frame would still resume waits in a closed state.
    if (engine::SceneObject* helper = helper_.Get()) engine::Object::DestroyImmediate(helper);
    helper_ = {};
    if (state_) {
        state_->Dispose();
        state_.reset();
    }
}

}  // namespace lunex

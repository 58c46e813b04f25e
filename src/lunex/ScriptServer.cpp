/*
 * Owns one script state and the scene helper that runs beside it. Open creates the state, sets its
 * hooks, creates the helper and registers the bindings, and takes everything down again when a
 * step throws. Close destroys the helper before the state, because the helper's driver holds a
 * bare pointer to that state.
 */
#include "lunex/ScriptServer.h"

#include <exception>
#include <utility>

#include "lunex/DebugLog.h"
#include "lunex/LuaSentry.h"
#include "lunex/Waits.h"

namespace lunex {

void ScriptServerDriver::Update() {
    if (state_ != nullptr && !state_->IsDisposed()) state_->Collect();
}

ScriptServer::~ScriptServer() { Close(); }

void ScriptServer::SetLogSinks(LogSink info, LogSink error) {
    info_ = std::move(info);
    error_ = std::move(error);
}

void ScriptServer::Info(const std::string& line) const {
    if (info_) {
        info_(line);
    } else {
        DebugLog::Log(line);
    }
}

void ScriptServer::Error(const std::string& line) const {
    if (error_) {
        error_(line);
    } else {
        DebugLog::LogError(line);
    }
}

bool ScriptServer::Open(LuaState::LoaderHook loader, LuaState::ErrorHook errors, const RegistryLookup& lookup,
                        const std::vector<std::string>& registries, bool startScript) {
    Close();
    state_ = std::make_unique<LuaState>();
    if (startScript) {
        try {
            state_->Start();
        } catch (const std::exception& e) {
            const std::string text = std::string("the script state could not start: ") + e.what();
            Error(text);
            // errors has not been moved into the state yet, so it is called directly. No helper
            // exists either, so resetting the state is enough.
            if (errors) errors(text);
            state_.reset();
            return false;
        }
    }
    state_->SetLoaderHook(std::move(loader));
    state_->SetErrorHook(std::move(errors));
    engine::SceneObject* helper = engine::SceneObject::Create(kHelperName);
    engine::SceneObject::DontDestroyOnLoad(helper);
    helper_ = engine::Ref<engine::SceneObject>(helper);
    auto* driver = helper->AddComponent<ScriptServerDriver>();
    driver->SetState(state_.get());
    try {
        RegisterWaits(*state_, *driver);
        // Comes after the waits and before the utilities and registries; moving it would change
        // which registrations run under this convention.
        state_->SetConvention(Convention::TrueFirst);
        RegisterUtilities(*state_);
        for (const std::string& name : registries) {
            std::function<BindList()> list = lookup ? lookup(name) : nullptr;
            if (!list) throw LuaException("no script registry named " + name);
            // Registries run in the order given, and null actions are skipped.
            for (BindAction action : list()) {
                if (action != nullptr) action(state_->L());
            }
        }
    } catch (const std::exception& e) {
        const std::string text = std::string("the script state could not start: ") + e.what();
        Error(text);
        // errors was moved into the state above, so the report goes through the state, before
        // Close disposes of it.
        state_->ReportError(text);
        Close();
        return false;
    }
    Info("script state ready");
    return true;
}

void ScriptServer::Close() {
    // At once: a helper left to the end of the frame would still resume waits in a closed state.
    if (engine::SceneObject* helper = helper_.Get()) engine::Object::DestroyImmediate(helper);
    helper_ = {};
    // Without a state nothing is disposed or logged, so Open and the destructor can both call
    // Close unconditionally.
    if (state_) {
        state_->Dispose();
        state_.reset();
        Info("script state closed");
    }
}

}  // namespace lunex

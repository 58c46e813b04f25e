#include "ui/widgets/ToggleAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Input.h"
#include "startup/OSDef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

ToggleAdapter* ToggleAdapter::Get(engine::SceneObject* go) { return adapter::Get<ToggleAdapter, engine::Toggle>(go); }

ToggleAdapter* ToggleAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<ToggleAdapter>(root, path);
}

engine::Toggle* ToggleAdapter::toggle() {
    if (!toggle_) toggle_ = engine::Ref<engine::Toggle>(GetComponent<engine::Toggle>());
    return toggle_.Get();
}

bool ToggleAdapter::isOn() {
    engine::Toggle* t = toggle();
    return t != nullptr && t->isOn();
}

void ToggleAdapter::SetIsOn(bool value) {
    if (engine::Toggle* t = toggle()) t->SetIsOn(value);
}

void ToggleAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(table);
    engine::Toggle* t = toggle();
    if (t == nullptr) return;
    adapter::AttachOnce(t->onValueChanged(), forwarder_, [self = engine::Ref<ToggleAdapter>(this)](bool on) {
        if (!self) return;
        if (!OSDef::isEditor && engine::Input::touchCount() > 1) return;
        const auto fn = self->luaHandler_;
        const auto table = self->luaHandlerTarget_;
        adapter::Call(fn, table, &self->sceneObject(), on);
    });
}

void ToggleAdapter::RemoveOnValueChanged() {
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    if (toggle_) toggle_->onValueChanged().RemoveAllListeners();
    forwarder_ = 0;
}

void ToggleAdapter::OnDestroy() {
    if (trigger::IsBound(luaHandler_)) UIEventUtil::LogErrorGOPath("ToggleAdapter", &sceneObject());
}

}  // namespace Framework

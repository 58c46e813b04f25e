#include "ui/widgets/ToggleAdapterEx.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"

ToggleAdapterEx* ToggleAdapterEx::Get(engine::SceneObject* go) { return Framework::adapter::Get<ToggleAdapterEx, ToggleEx>(go); }

ToggleAdapterEx* ToggleAdapterEx::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return Framework::adapter::GetFrom<ToggleAdapterEx>(root, path);
}

ToggleEx* ToggleAdapterEx::toggle() {
    if (!toggle_) toggle_ = engine::Ref<ToggleEx>(GetComponent<ToggleEx>());
    return toggle_.Get();
}

bool ToggleAdapterEx::isOn() {
    ToggleEx* t = toggle();
    return t != nullptr && t->isOn();
}

void ToggleAdapterEx::SetIsOn(bool value) {
    if (ToggleEx* t = toggle()) t->SetIsOn(value);
}

void ToggleAdapterEx::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(table);
    ToggleEx* t = toggle();
    if (t == nullptr) return;
    Framework::adapter::AttachOnce(t->onValueChanged(), forwarder_, [self = engine::Ref<ToggleAdapterEx>(this)](bool on) {
        if (!self) return;
        const auto fn = self->luaHandler_;
        const auto table = self->luaHandlerTarget_;
        Framework::adapter::Call(fn, table, &self->sceneObject(), on);
    });
}

void ToggleAdapterEx::RemoveOnValueChanged() {
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    if (toggle_) toggle_->onValueChanged().RemoveAllListeners();
    forwarder_ = 0;
}

void ToggleAdapterEx::OnDestroy() {
    if (Framework::trigger::IsBound(luaHandler_)) Framework::UIEventUtil::LogErrorGOPath("ToggleAdapterEx.ValueChanged", &sceneObject());
    RemoveOnValueChanged();
}

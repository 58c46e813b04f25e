#include "ui/widgets/InputFieldAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

InputFieldAdapter* InputFieldAdapter::Get(engine::SceneObject* go) {
    return adapter::Get<InputFieldAdapter, engine::InputField>(go);
}

InputFieldAdapter* InputFieldAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<InputFieldAdapter>(root, path);
}

engine::InputField* InputFieldAdapter::input() {
    if (!input_) input_ = engine::Ref<engine::InputField>(GetComponent<engine::InputField>());
    return input_.Get();
}

void InputFieldAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    valueChangedHandler_ = std::move(fn);
    valueChangedHandlerTarget_ = std::move(table);
    engine::InputField* f = input();
    if (f == nullptr) return;
    adapter::AttachOnce(f->onValueChanged(), valueForwarder_,
                        [self = engine::Ref<InputFieldAdapter>(this)](const std::string& text) {
                            if (!self) return;
                            const auto fn = self->valueChangedHandler_;
                            const auto table = self->valueChangedHandlerTarget_;
                            adapter::Call(fn, table, text);
                        });
}

void InputFieldAdapter::RemoveOnValueChanged() {
    valueChangedHandler_.reset();
    valueChangedHandlerTarget_.reset();
    if (input_) input_->onValueChanged().RemoveAllListeners();
    valueForwarder_ = 0;
}

void InputFieldAdapter::AddOnEndEdit(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    endEditHandler_ = std::move(fn);
    endEditTarget_ = std::move(table);
    engine::InputField* f = input();
    if (f == nullptr) return;
    adapter::AttachOnce(f->onEndEdit(), endForwarder_,
                        [self = engine::Ref<InputFieldAdapter>(this)](const std::string& text) {
                            if (!self) return;
                            const auto fn = self->endEditHandler_;
                            const auto table = self->endEditTarget_;
                            adapter::Call(fn, table, text);
                        });
}

void InputFieldAdapter::RemoveOnEndEdit() {
    endEditHandler_.reset();
    endEditTarget_.reset();
    if (input_) input_->onEndEdit().RemoveAllListeners();
    endForwarder_ = 0;
}

std::string InputFieldAdapter::GetText() {
    engine::InputField* f = input();
    return f != nullptr ? f->text() : std::string();
}

void InputFieldAdapter::SetText(std::string str) {
    if (engine::InputField* f = input()) f->SetText(std::move(str));
}

void InputFieldAdapter::SetCharacterLimit(int limitNum) {
    if (limitNum <= 0) return;
    if (engine::InputField* f = input()) f->SetCharacterLimit(limitNum);
}

void InputFieldAdapter::OnDestroy() {
    const engine::SceneObject* go = &sceneObject();
    if (trigger::IsBound(valueChangedHandler_)) UIEventUtil::LogErrorGOPath("InputFieldAdapter.valueChanged", go);
    if (trigger::IsBound(endEditHandler_)) UIEventUtil::LogErrorGOPath("InputFieldAdapter.endEdit", go);
}

}  // namespace Framework

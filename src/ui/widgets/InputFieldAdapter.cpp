/*
 * Connects an input field's change and end-of-edit events to script functions. The two adds fetch
 * the field through input(), which keeps it in input_, and hand its event to a ScriptSlot along
 * with PassText, which calls the slot with the field's text. The removes work from input_ as it
 * stands, and OnDestroy reports a slot that is still bound.
 */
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

engine::InputField* InputFieldAdapter::input() { return adapter::Cached(*this, input_); }

namespace {
void PassText(InputFieldAdapter&, const adapter::ScriptSlot& slot, const std::string& text) { slot.Call(text); }
}  // namespace

void InputFieldAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::InputField* f = input();
    valueChanged_.Add(*this, &InputFieldAdapter::valueChanged_, f != nullptr ? &f->onValueChanged() : nullptr, std::move(fn),
                      std::move(table), &PassText);
}

// Reads input_ directly instead of calling input(), so a remove starts no lookup; with no field
// held, the slot is given a null event.
void InputFieldAdapter::RemoveOnValueChanged() { valueChanged_.Remove(input_ ? &input_->onValueChanged() : nullptr); }

void InputFieldAdapter::AddOnEndEdit(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::InputField* f = input();
    endEdit_.Add(*this, &InputFieldAdapter::endEdit_, f != nullptr ? &f->onEndEdit() : nullptr, std::move(fn),
                 std::move(table), &PassText);
}

void InputFieldAdapter::RemoveOnEndEdit() { endEdit_.Remove(input_ ? &input_->onEndEdit() : nullptr); }

// A missing field reads as empty text, so the caller can't tell it from a field that is empty.
std::string InputFieldAdapter::GetText() {
    engine::InputField* f = input();
    return f != nullptr ? f->text() : std::string();
}

void InputFieldAdapter::SetText(std::string str) {
    if (engine::InputField* f = input()) f->SetText(std::move(str));
}

void InputFieldAdapter::SetCharacterLimit(int limitNum) {
    // Tested before the lookup: the default 0 and negative limits leave the field untouched, while
    // 20 is passed on.
    if (limitNum <= 0) return;
    if (engine::InputField* f = input()) f->SetCharacterLimit(limitNum);
}

void InputFieldAdapter::OnDestroy() {
    const engine::SceneObject* go = &sceneObject();
    if (valueChanged_.bound()) UIEventUtil::LogErrorGOPath("InputFieldAdapter.valueChanged", go);
    if (endEdit_.bound()) UIEventUtil::LogErrorGOPath("InputFieldAdapter.endEdit", go);
}

}  // namespace Framework

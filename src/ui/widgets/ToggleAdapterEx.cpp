/*
 * Does for ToggleEx what its sibling adapter does for the plain toggle: finds the control, keeps
 * it in toggle_, and passes its value changes to the script slot changed_. Reads and writes of the
 * on state go straight to the control and do nothing, or read as off, without one.
 */
#include "ui/widgets/ToggleAdapterEx.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"

ToggleAdapterEx* ToggleAdapterEx::Get(engine::SceneObject* go) { return Framework::adapter::Get<ToggleAdapterEx, ToggleEx>(go); }

ToggleAdapterEx* ToggleAdapterEx::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return Framework::adapter::GetFrom<ToggleAdapterEx>(root, path);
}

ToggleEx* ToggleAdapterEx::toggle() { return Framework::adapter::Cached(*this, toggle_); }

bool ToggleAdapterEx::isOn() {
    ToggleEx* t = toggle();
    return t != nullptr && t->isOn();
}

void ToggleAdapterEx::SetIsOn(bool value) {
    if (ToggleEx* t = toggle()) t->SetIsOn(value);
}

void ToggleAdapterEx::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    ToggleEx* t = toggle();
    changed_.Add(*this, &ToggleAdapterEx::changed_, t != nullptr ? &t->onValueChanged() : nullptr, std::move(fn),
                 std::move(table), [](ToggleAdapterEx& self, const Framework::adapter::ScriptSlot& slot, bool on) {
                     // No touch test is needed for clicks here: ToggleEx::OnPointerClick already
                     // drops them while two or more touches are down.
                     slot.Call(&self.sceneObject(), on);
                 });
}

void ToggleAdapterEx::RemoveOnValueChanged() { changed_.Remove(toggle_ ? &toggle_->onValueChanged() : nullptr); }

void ToggleAdapterEx::OnDestroy() {
    // The check must come before the removal, which forgets the function and would leave nothing
    // to report.
    if (changed_.bound()) Framework::UIEventUtil::LogErrorGOPath("ToggleAdapterEx.ValueChanged", &sceneObject());
    RemoveOnValueChanged();
}

/*
 * Links the value-change event of a Toggle to one script slot. The toggle is looked up through
 * toggle() and kept in toggle_, which the other methods share. A change travels from the toggle's
 * event through the lambda given to changed_ and on to the script function, unless the touch test
 * stops it.
 */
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

engine::Toggle* ToggleAdapter::toggle() { return adapter::Cached(*this, toggle_); }

void ToggleAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::Toggle* c = toggle();
    changed_.Add(*this, &ToggleAdapter::changed_, c != nullptr ? &c->onValueChanged() : nullptr, std::move(fn), std::move(table),
                 [](ToggleAdapter& self, const adapter::ScriptSlot& slot, bool on) {
                     // Only a count above one blocks the call, so a change made with no touch at
                     // all, as from code, still gets through.
                     if (!OSDef::isEditor && engine::Input::touchCount() > 1) return;
                     slot.Call(&self.sceneObject(), on);
                 });
}

bool ToggleAdapter::isOn() {
    engine::Toggle* t = toggle();
    // An object without a toggle reads as off.
    return t != nullptr && t->isOn();
}

void ToggleAdapter::SetIsOn(bool value) {
    if (engine::Toggle* t = toggle()) t->SetIsOn(value);
}

// Uses the stored toggle_ and not toggle(), so removal never triggers a lookup; with nothing
// stored, the slot receives a null event.
void ToggleAdapter::RemoveOnValueChanged() { changed_.Remove(toggle_ ? &toggle_->onValueChanged() : nullptr); }

void ToggleAdapter::OnDestroy() {
    if (changed_.bound()) UIEventUtil::LogErrorGOPath("ToggleAdapter", &sceneObject());
}

}  // namespace Framework

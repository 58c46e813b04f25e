/*
 * Gates a button's clicks before they reach a script function. AddClickListener hands the slot a
 * forwarder that asks Accept on each click, and only an accepted click calls the script.
 */
#include "ui/widgets/ButtonAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Time.h"
#include "ui/widgets/ControlAdapters.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

ButtonAdapter* ButtonAdapter::Get(engine::SceneObject* go) { return adapter::Get<ButtonAdapter, engine::Button>(go); }

ButtonAdapter* ButtonAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<ButtonAdapter>(root, path);
}

engine::Button* ButtonAdapter::btn() { return adapter::Cached(*this, btn_); }

void ButtonAdapter::AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::Button* b = btn();
    click_.Add(*this, &ButtonAdapter::click_, b != nullptr ? &b->onClick() : nullptr, std::move(fn), std::move(table),
               [](ButtonAdapter& self, const adapter::ScriptSlot& slot) {
                   if (self.Accept()) slot.Call();
               });
}

// Uses the cached button and does no lookup of its own.
void ButtonAdapter::RemoveClickListener() { click_.Remove(btn_ ? &btn_->onClick() : nullptr); }

bool ButtonAdapter::Accept() {
    const double now = engine::Time::time();
    // The time moves only on acceptance, so refused clicks do not prolong the wait: at interval
    // 0.5, after a click at 10.0, one at 10.4 is refused and one at 10.6 passes.
    if (!(now > lastClickTime_ + static_cast<double>(clickInterval_)) || !trigger::SingleTouch()) return false;
    lastClickTime_ = now;
    return true;
}

void ButtonAdapter::OnDestroy() {
    if (click_.bound()) UIEventUtil::LogErrorGOPath("ButtonAdapter", &sceneObject());
}

}  // namespace Framework

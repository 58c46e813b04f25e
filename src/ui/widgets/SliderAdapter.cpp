/*
 * Connects a slider's value event to a single script slot and gives direct access to the value.
 * Reads, writes and adding a listener all fetch the slider through one cached reference.
 */
#include "ui/widgets/SliderAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

SliderAdapter* SliderAdapter::Get(engine::SceneObject* go) { return adapter::Get<SliderAdapter, engine::Slider>(go); }

SliderAdapter* SliderAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<SliderAdapter>(root, path);
}

engine::Slider* SliderAdapter::slider() { return adapter::Cached(*this, slider_); }

void SliderAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::Slider* c = slider();
    changed_.Add(*this, &SliderAdapter::changed_, c != nullptr ? &c->onValueChanged() : nullptr, std::move(fn), std::move(table),
                 [](SliderAdapter&, const adapter::ScriptSlot& slot, float value) { slot.Call(value); });
}

// Works from the cached reference alone; a slider that was never fetched yields a null event here.
void SliderAdapter::RemoveOnValueChanged() { changed_.Remove(slider_ ? &slider_->onValueChanged() : nullptr); }

float SliderAdapter::GetValue() {
    engine::Slider* s = slider();
    return s != nullptr ? s->value() : 0.0f;
}

// The result is the argument, not the stored value: on a slider ranging from 0 to 1, passing 3
// returns 3 while GetValue then gives 1.
float SliderAdapter::SetValue(float value) {
    if (engine::Slider* s = slider()) s->SetValue(value);
    return value;
}

void SliderAdapter::OnDestroy() {
    if (changed_.bound()) UIEventUtil::LogErrorGOPath("SliderAdapter", &sceneObject());
}

}  // namespace Framework

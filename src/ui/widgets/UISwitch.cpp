/*
 * Turns a slider into a switch. Awake finds the slider and the handle, attaches the value
 * forwarder and adds the click listener; a missing part is logged and the rest still works. Clicks
 * change only the slider's value, so they reach the script function by the same route as drags.
 */
#include "ui/widgets/UISwitch.h"

#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"
#include "ui/widgets/UIClickTrigger.h"

namespace Framework {

UISwitch* UISwitch::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<UISwitch>(go);
}

UISwitch* UISwitch::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<UISwitch>(root, path);
}

void UISwitch::Awake() {
    engine::SceneObject* self = &sceneObject();
    handleGo_ = engine::Ref<engine::SceneObject>(SceneNodeUtil::FindOffspring(self, std::string("Handle Slide Area/Handle")));
    slider_ = engine::Ref<engine::Slider>(GetComponent<engine::Slider>());
    if (slider_) {
        AddOnValueChanged({}, {});  // attaches the forwarder; nothing is bound before waking
    } else {
        CLogger::LogError("UISwitch: no slider on " + UIEventUtil::GetGOPath(self));
    }
    if (engine::SceneObject* h = handleGo_.Get()) {
        // The listener keeps a reference it can test, not a bare pointer, because the handle may
        // outlive the switch.
        UIClickTrigger::Get(h)->AddClickListener([s = engine::Ref<UISwitch>(this)](engine::PointerEventData&, const lunex::Value&) {
            if (s) s->FlipFromHandle();
        });
    } else {
        CLogger::LogError("UISwitch: no handle at \"Handle Slide Area/Handle\" under " + UIEventUtil::GetGOPath(self));
    }
}

// Mirrors the value around the middle instead of rounding it: 0 becomes 1, and a handle dragged to
// 0.25 jumps to 0.75.
void UISwitch::FlipFromHandle() {
    if (engine::Slider* s = slider_.Get()) s->SetValue(1 - s->value());
}

float UISwitch::GetValue() const {
    const engine::Slider* s = slider_.Get();
    return s != nullptr ? s->value() : 0.0f;
}

void UISwitch::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    // Without a slider a null event is passed.
    changed_.Add(*this, &UISwitch::changed_, slider_ ? &slider_->onValueChanged() : nullptr, std::move(fn), std::move(table),
                 [](UISwitch&, const adapter::ScriptSlot& slot, float value) { slot.Call(value); });
}

void UISwitch::RemoveOnValueChanged() { changed_.Remove(slider_ ? &slider_->onValueChanged() : nullptr); }

}  // namespace Framework

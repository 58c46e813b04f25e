// Forwards the value changes of the slider on its object to one script function, called with the
// new value; reads and writes the value through the slider. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/ui/Slider.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class SliderAdapter : public engine::Component {
    KIV_TYPE(SliderAdapter, engine::Component, "Framework.SliderAdapter")

    // The adapter of an object with a slider (added when missing); null without one.
    static SliderAdapter* Get(engine::SceneObject* go);
    static SliderAdapter* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Replaces the script function and table; the forwarder is attached once.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Forgets the function; with the slider looked up, detaches every run-time listener of its
    // value change.
    void RemoveOnValueChanged();

    float GetValue();
    // Through the slider's own setter (clamped to its range, the change raised); returns `value`
    // as given.
    float SetValue(float value);

    engine::Slider* slider();

    void OnDestroy() override;

private:
    engine::Ref<engine::Slider> slider_;
    adapter::ScriptSlot changed_;
};

}  // namespace Framework

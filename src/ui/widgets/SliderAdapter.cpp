#include "ui/widgets/SliderAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

SliderAdapter* SliderAdapter::Get(engine::SceneObject* go) { return adapter::Get<SliderAdapter, engine::Slider>(go); }

SliderAdapter* SliderAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<SliderAdapter>(root, path);
}

engine::Slider* SliderAdapter::slider() {
    if (!slider_) slider_ = engine::Ref<engine::Slider>(GetComponent<engine::Slider>());
    return slider_.Get();
}

void SliderAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(table);
    engine::Slider* s = slider();
    if (s == nullptr) return;
    adapter::AttachOnce(s->onValueChanged(), forwarder_, [self = engine::Ref<SliderAdapter>(this)](float value) {
        if (!self) return;
        const auto fn = self->luaHandler_;
        const auto table = self->luaHandlerTarget_;
        adapter::Call(fn, table, value);
    });
}

void SliderAdapter::RemoveOnValueChanged() {
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    if (slider_) slider_->onValueChanged().RemoveAllListeners();
    forwarder_ = 0;
}

float SliderAdapter::GetValue() {
    engine::Slider* s = slider();
    return s != nullptr ? s->value() : 0.0f;
}

float SliderAdapter::SetValue(float value) {
    if (engine::Slider* s = slider()) s->SetValue(value);
    return value;
}

void SliderAdapter::OnDestroy() {
    if (trigger::IsBound(luaHandler_)) UIEventUtil::LogErrorGOPath("SliderAdapter", &sceneObject());
}

}  // namespace Framework

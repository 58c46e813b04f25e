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

engine::Button* ButtonAdapter::btn() {
    if (!btn_) btn_ = engine::Ref<engine::Button>(GetComponent<engine::Button>());
    return btn_.Get();
}

void ButtonAdapter::AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(table);
    engine::Button* b = btn();
    if (b == nullptr) return;
    adapter::AttachOnce(b->onClick(), forwarder_, [self = engine::Ref<ButtonAdapter>(this)] {
        if (self) self->Forward();
    });
}

void ButtonAdapter::RemoveClickListener() {
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    if (btn_) btn_->onClick().RemoveAllListeners();
    forwarder_ = 0;
}

void ButtonAdapter::Forward() {
    const double now = engine::Time::time();
    if (!(now > lastClickTime_ + static_cast<double>(clickInterval_)) || !trigger::SingleTouch()) return;
    lastClickTime_ = now;
    // Copies: the script function may replace or remove itself.
    const auto fn = luaHandler_;
    const auto table = luaHandlerTarget_;
    adapter::Call(fn, table);
}

void ButtonAdapter::OnDestroy() {
    if (trigger::IsBound(luaHandler_)) UIEventUtil::LogErrorGOPath("ButtonAdapter", &sceneObject());
}

}  // namespace Framework

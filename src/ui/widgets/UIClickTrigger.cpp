#include "ui/widgets/UIClickTrigger.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Time.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

UIClickTrigger* UIClickTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    if (auto* found = go->GetComponent<UIClickTrigger>()) return found;
    return go->AddComponent<UIClickTrigger>();
}

UIClickTrigger::ClickEntry& UIClickTrigger::Reuse(std::optional<ClickEntry>& slot) {
    if (!slot) return slot.emplace();
    slot->handler = nullptr;
    slot->param = {};
    trigger::Release(slot->luaHandler);
    trigger::Release(slot->luaHandlerTarget);
    return *slot;
}

#define KIV_CLICK_ADD(Name, slot)                                                              \
    void UIClickTrigger::Name(ClickHandler handler, lunex::Value param) {                      \
        ClickEntry& e = Reuse(slot);                                                           \
        e.handler = std::move(handler);                                                        \
        e.param = std::move(param);                                                            \
    }                                                                                          \
    void UIClickTrigger::Name(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table, lunex::Value param) { \
        ClickEntry& e = Reuse(slot);                                                           \
        e.luaHandler = std::move(fn);                                                          \
        e.luaHandlerTarget = std::move(table);                                                 \
        e.param = std::move(param);                                                            \
    }
KIV_CLICK_ADD(AddClickListener, clickHandler)
KIV_CLICK_ADD(AddClickDownListener, clickDownHandler)
KIV_CLICK_ADD(AddClickUpListener, clickUpHandler)
#undef KIV_CLICK_ADD

bool UIClickTrigger::PastInterval() const {
    return engine::Time::time() > lastClickTime_ + static_cast<double>(clickInterval_);
}

void UIClickTrigger::OnPointerClick(engine::PointerEventData& eventData) {
    if (!PastInterval() || !trigger::SingleTouch()) return;
    lastClickTime_ = engine::Time::time();
    trigger::FirePointer(clickHandler, eventData, "UIClickTrigger.click");
}

void UIClickTrigger::OnPointerDown(engine::PointerEventData& eventData) {
    if (!PastInterval() || !trigger::SingleTouch()) return;
    isClickDown_ = true;
    trigger::FirePointer(clickDownHandler, eventData, "UIClickTrigger.clickDown");
}

void UIClickTrigger::OnPointerUp(engine::PointerEventData& eventData) {
    if (!PastInterval() || !(trigger::SingleTouch() || isClickDown_)) return;
    isClickDown_ = false;
    trigger::FirePointer(clickUpHandler, eventData, "UIClickTrigger.clickUp");
}

void UIClickTrigger::OnDestroy() {
    const engine::SceneObject* go = &sceneObject();
    if (clickHandler) UIEventUtil::LogErrorGOPath("UIClickTrigger.click", go);
    if (clickDownHandler) UIEventUtil::LogErrorGOPath("UIClickTrigger.clickDown", go);
    if (clickUpHandler) UIEventUtil::LogErrorGOPath("UIClickTrigger.clickUp", go);
}

}  // namespace Framework

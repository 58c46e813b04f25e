/*
 * Stores a native or a script listener per slot and fires it once the owning trigger has accepted
 * an event. The trigger is expected to ask PastInterval first and then call the matching Accept
 * method, which updates the shared click state before it hands the slot to FirePointer. Only an
 * accepted click moves the time that PastInterval measures from; down and up events are measured
 * against it but leave it unchanged.
 */
#include "ui/widgets/ClickSlots.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Time.h"

namespace Framework::trigger {

// Clears both kinds of handler, so an entry never holds a native and a script listener together:
// each add fills in only its own kind afterwards.
ClickSlots::ClickEntry& ClickSlots::Reuse(std::optional<ClickEntry>& slot) {
    if (!slot) return slot.emplace();
    slot->handler = nullptr;
    slot->param = {};
    Release(slot->luaHandler);
    Release(slot->luaHandlerTarget);
    return *slot;
}

#define KIV_CLICK_ADD(Name, slot)                                                                   \
    void ClickSlots::Name(ClickHandler handler, lunex::Value param) {                               \
        ClickEntry& e = Reuse(slot);                                                                \
        e.handler = std::move(handler);                                                             \
        e.param = std::move(param);                                                                 \
    }                                                                                               \
    void ClickSlots::Name(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table, lunex::Value param) { \
        ClickEntry& e = Reuse(slot);                                                                \
        e.luaHandler = std::move(fn);                                                               \
        e.luaHandlerTarget = std::move(table);                                                      \
        e.param = std::move(param);                                                                 \
    }
KIV_CLICK_ADD(AddClickListener, clickHandler)
KIV_CLICK_ADD(AddClickDownListener, clickDownHandler)
KIV_CLICK_ADD(AddClickUpListener, clickUpHandler)
#undef KIV_CLICK_ADD

bool ClickSlots::PastInterval() const {
    // The sum is made in double, like the clock. With no click so far the stored time is 0, so at
    // interval 0.5 an event at 0.3 is refused and one at 0.6 passes.
    return engine::Time::time() > lastClickTime_ + static_cast<double>(clickInterval_);
}

void ClickSlots::AcceptClick(engine::PointerEventData& eventData) {
    // Stored before the listener runs, so a listener that asks for the last click time already
    // gets this click's.
    lastClickTime_ = engine::Time::time();
    FirePointer(clickHandler, eventData, name_ + ".click");
}

void ClickSlots::AcceptDown(engine::PointerEventData& eventData) {
    isClickDown_ = true;
    FirePointer(clickDownHandler, eventData, name_ + ".clickDown");
}

void ClickSlots::AcceptUp(engine::PointerEventData& eventData) {
    isClickDown_ = false;
    FirePointer(clickUpHandler, eventData, name_ + ".clickUp");
}

void ClickSlots::ReportBoundListeners(const engine::SceneObject* go) const {
    if (clickHandler) UIEventUtil::LogErrorGOPath(name_ + ".click", go);
    if (clickDownHandler) UIEventUtil::LogErrorGOPath(name_ + ".clickDown", go);
    if (clickUpHandler) UIEventUtil::LogErrorGOPath(name_ + ".clickUp", go);
}

}  // namespace Framework::trigger

/*
 * Keeps one optional entry per drag phase and forwards each engine event to the matching entry
 * through trigger::FirePointer. Adding a listener fills the slot, removing it empties the slot,
 * and an empty slot makes the event a no-op. Slots still filled at destruction are reported with
 * the object's path.
 */
#include "ui/widgets/UIDragTrigger.h"

#include <utility>

#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

UIDragTrigger* UIDragTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<UIDragTrigger>(go);
}

// Writes both overloads for one slot. The host form leaves the script fields empty and the script
// form leaves the host callback empty, so an entry has one kind of listener; adding a script
// function after a host callback replaces the callback.
#define KIV_DRAG_ADD(Name, slot)                                                               \
    void UIDragTrigger::Name(DragHandler handler, lunex::Value param) {                        \
        slot = DragEntry{std::move(handler), std::move(param), {}, {}};                        \
    }                                                                                          \
    void UIDragTrigger::Name(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table, lunex::Value param) { \
        slot = DragEntry{{}, std::move(param), std::move(fn), std::move(table)};               \
    }
KIV_DRAG_ADD(AddDragListener, dragHandler)
KIV_DRAG_ADD(AddBeginDragListener, beginDragHandler)
KIV_DRAG_ADD(AddEndDragListener, endDragHandler)
#undef KIV_DRAG_ADD

void UIDragTrigger::OnBeginDrag(engine::PointerEventData& eventData) {
    // The text is the prefix under which an error in the script listener is logged.
    trigger::FirePointer(beginDragHandler, eventData, "UIDragTrigger.beginDrag");
}
void UIDragTrigger::OnDrag(engine::PointerEventData& eventData) {
    trigger::FirePointer(dragHandler, eventData, "UIDragTrigger.drag");
}
void UIDragTrigger::OnEndDrag(engine::PointerEventData& eventData) {
    trigger::FirePointer(endDragHandler, eventData, "UIDragTrigger.endDrag");
}

void UIDragTrigger::OnDestroy() {
    const engine::SceneObject* go = &sceneObject();
    // Tests whether the slot is filled, not whether its script function is still alive, so host
    // callbacks are reported as well.
    if (dragHandler) UIEventUtil::LogErrorGOPath("UIDragTrigger.drag", go);
    if (beginDragHandler) UIEventUtil::LogErrorGOPath("UIDragTrigger.beginDrag", go);
    if (endDragHandler) UIEventUtil::LogErrorGOPath("UIDragTrigger.endDrag", go);
}

}  // namespace Framework

// Begin drag, drag and end drag of a user-interface object, each with one listener, passed on
// without any test: the host callback first, then the script function (with its table first when
// one was given). Main thread only.
#pragma once

#include <optional>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

class UIDragTrigger : public engine::Component,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
    KIV_TYPE(UIDragTrigger, engine::Component, "Framework.UIDragTrigger")

    using DragHandler = trigger::PointerHandler;
    using DragEntry = trigger::PointerEntry;

    // The object's trigger, added when missing; null for a missing object.
    static UIDragTrigger* Get(engine::SceneObject* go);

    // Each add replaces its kind's listener (the old entry's values are dropped, not released).
    void AddDragListener(DragHandler handler, lunex::Value param = {});
    void AddDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddBeginDragListener(DragHandler handler, lunex::Value param = {});
    void AddBeginDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddEndDragListener(DragHandler handler, lunex::Value param = {});
    void AddEndDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void RemoveDragListener() { dragHandler.reset(); }
    void RemoveBeginDragListener() { beginDragHandler.reset(); }
    void RemoveEndDragListener() { endDragHandler.reset(); }

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    std::optional<DragEntry> dragHandler;
    std::optional<DragEntry> beginDragHandler;
    std::optional<DragEntry> endDragHandler;
};

}  // namespace Framework

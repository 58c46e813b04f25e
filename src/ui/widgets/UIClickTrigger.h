// Pointer click, down and up of a user-interface object, each with one listener, behind a click
// interval on the scaled game clock and the single-touch guard. An event is accepted only when
// the clock is strictly past the last accepted click plus the interval (so at interval 0 a second
// click in the same frame is dropped, and nothing passes while the time scale is 0); an up also
// passes with several fingers down when its down was accepted. Listeners: the host callback
// first, then the script function (with its table first when one was given). Main thread only.
#pragma once

#include <optional>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

class UIClickTrigger : public engine::Component,
                       public engine::IPointerClickHandler,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
    KIV_TYPE(UIClickTrigger, engine::Component, "Framework.UIClickTrigger")

    using ClickHandler = trigger::PointerHandler;
    using ClickEntry = trigger::PointerEntry;

    // The object's trigger, added when missing; null for a missing object.
    static UIClickTrigger* Get(engine::SceneObject* go);

    // Each add replaces its kind's listener; the replaced script function and table are released
    // at once.
    void AddClickListener(ClickHandler handler, lunex::Value param = {});
    void AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddClickDownListener(ClickHandler handler, lunex::Value param = {});
    void AddClickDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddClickUpListener(ClickHandler handler, lunex::Value param = {});
    void AddClickUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void RemoveClickListener() { clickHandler.reset(); }
    void RemoveClickDownListener() { clickDownHandler.reset(); }
    void RemoveClickUpListener() { clickUpHandler.reset(); }

    void SetClickInterval(float interval) { clickInterval_ = interval; }
    float clickInterval() const { return clickInterval_; }
    double lastClickTime() const { return lastClickTime_; }
    bool isClickDown() const { return isClickDown_; }

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    std::optional<ClickEntry> clickHandler;
    std::optional<ClickEntry> clickDownHandler;
    std::optional<ClickEntry> clickUpHandler;

private:
    static ClickEntry& Reuse(std::optional<ClickEntry>& slot);
    bool PastInterval() const;

    // Kept in the clock's own precision: a narrower copy could compare below the same frame's
    // clock and let a second click through.
    double lastClickTime_ = 0;
    float clickInterval_ = 0;
    bool isClickDown_ = false;
};

}  // namespace Framework

// The three listener slots of a click trigger (click, down, up) and the click interval they share.
// An event passes only when the scaled game clock is strictly past the last accepted click plus
// the interval, so at interval 0 a second click in the same frame is dropped and nothing passes
// while the time scale is 0. Triggers add their own touch rules on top. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/EventSystem.h"
#include "engine/SceneObject.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework::trigger {

class ClickSlots {
public:
    using ClickHandler = PointerHandler;
    using ClickEntry = PointerEntry;

    // Each add replaces its kind's listener; the replaced entry is reused and its script function
    // and table are released at once.
    void AddClickListener(ClickHandler handler, lunex::Value param = {});
    void AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddClickDownListener(ClickHandler handler, lunex::Value param = {});
    void AddClickDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    void AddClickUpListener(ClickHandler handler, lunex::Value param = {});
    void AddClickUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {}, lunex::Value param = {});
    // Empty a slot without releasing anything.
    void RemoveClickListener() { clickHandler.reset(); }
    void RemoveClickDownListener() { clickDownHandler.reset(); }
    void RemoveClickUpListener() { clickUpHandler.reset(); }

    void SetClickInterval(float interval) { clickInterval_ = interval; }
    float clickInterval() const { return clickInterval_; }
    double lastClickTime() const { return lastClickTime_; }
    bool isClickDown() const { return isClickDown_; }

    std::optional<ClickEntry> clickHandler;
    std::optional<ClickEntry> clickDownHandler;
    std::optional<ClickEntry> clickUpHandler;

protected:
    // `name` prefixes the listeners' error lines and the report of listeners left bound.
    explicit ClickSlots(std::string name) : name_(std::move(name)) {}

    bool PastInterval() const;
    // The interval test passed and the trigger's own rules let the event through.
    void AcceptClick(engine::PointerEventData& eventData);
    void AcceptDown(engine::PointerEventData& eventData);
    void AcceptUp(engine::PointerEventData& eventData);
    // One error line per slot that still holds an entry, for a trigger being destroyed.
    void ReportBoundListeners(const engine::SceneObject* go) const;

private:
    static ClickEntry& Reuse(std::optional<ClickEntry>& slot);

    std::string name_;
    // Kept in the clock's own precision: a narrower copy could compare below the same frame's
    // clock and let a second click through.
    double lastClickTime_ = 0;
    float clickInterval_ = 0;
    bool isClickDown_ = false;
};

}  // namespace Framework::trigger

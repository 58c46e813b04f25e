// A press that fires one listener after each delay of a schedule while the pointer stays down
// (the last delay repeats), or once with index 0 when released before the first step. Steps are
// delayed self-calls on the scaled game clock; a step finding the listener gone or the object
// inactive ends the press. A call is made only under the single-touch guard, but the index rises
// either way. One chain per trigger: a second down restarts it. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"

namespace Framework {

class UILongPressTrigger : public engine::Component,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler {
    KIV_TYPE(UILongPressTrigger, engine::Component, "Framework.UILongPressTrigger")

    using LongPressHandler = std::function<void(int triggerIndex, const lunex::Value& param)>;
    struct LongPressEntry {
        LongPressHandler handler;
        lunex::Value param;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;
    };

    // The object's trigger, added when missing; null for a missing object.
    static UILongPressTrigger* Get(engine::SceneObject* go);

    void SetTriggerTime(std::vector<float> delays) { triggerTime = std::move(delays); }
    void AddLongPressListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table, lunex::Value param);
    void AddLongPressListener(LongPressHandler handler, lunex::Value param);
    // Also forgets the schedule and stops a running press.
    void RemoveLongPressListener();

    void Awake() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    LongPressEntry longPressHandler;
    std::optional<std::vector<float>> triggerTime;
    int triggerIndex = 0;

private:
    bool HasListener() const;
    void Step();
    void Fire(int index);
    void Schedule(std::size_t position);

    unsigned press_ = 0;  // counts press starts and ends, so a step can tell its press ended
};

}  // namespace Framework

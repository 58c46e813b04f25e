// The engine's toggle with its click replaced by a chain that scripts steer: a static block sends
// every click to a handler; a dynamic checker, run at click time, may divert that click to another
// handler; an async checker may hold the click, frame after frame, until the scripts decide
// whether it flips the toggle or goes to a third handler. The flags belong to the scripts: the
// toggle only reads them. The direct children of the checkmark graphic show and hide with it.
//
// Handlers and checkers are called with (table, toggle) when registered with a table, else with no
// arguments. Main thread only.
#pragma once

#include "engine/Routine.h"
#include "engine/ui/Toggle.h"
#include "lunex/LuaRef.h"

class ToggleEx : public engine::Toggle {
    KIV_TYPE(ToggleEx, engine::Toggle, "ToggleEx")

    void SetIsStaticalBlockClick(bool isBlockClick) { isStaticalBlockClick_ = isBlockClick; }
    bool GetIsStaticalBlockClick() const { return isStaticalBlockClick_; }
    void SetIsDynamicBlockClick(bool isBlockClick) { isDynamicBlockClick_ = isBlockClick; }
    bool GetIsDynamicBlockClick() const { return isDynamicBlockClick_; }
    void SetIsWaitingSetAsyncBlockClick(bool isWaiting) { isWaitingSetAsyncBlockClick_ = isWaiting; }
    bool GetIsWaitingSetAsyncBlockClick() const { return isWaitingSetAsyncBlockClick_; }
    void SetIsAsyncBlockClick(bool isBlockClick) { isAsyncBlockClick_ = isBlockClick; }
    bool GetIsAsyncBlockClick() const { return isAsyncBlockClick_; }

    // Each stores its pair, replacing the previous one; each clear forgets it.
    void SetStaticalBlockClickHandler(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void SetDynamicBlockClickHandler(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void SetDynamicBlockClickChecker(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void SetAsyncBlockClickHandler(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void SetAsyncBlockClickChecker(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void ClearStaticalBlockClickHandler();
    void ClearDynamicBlockClickHandler();
    void ClearDynamicBlockClickChecker();
    void ClearAsyncBlockClickHandler();
    void ClearAsyncBlockClickChecker();

    // Whether a click is held, waiting for the scripts' decision.
    bool HasPendingClick() const { return pending_.IsRunning(); }

    // The chain; nothing while two or more touches are on the screen.
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Pair {
        lunex::LuaFunctionPtr fn;
        lunex::LuaTablePtr table;
    };
    void CallPair(const Pair& pair);
    engine::Wait ResumePending();
    void DropPending();
    // Shows or hides the checkmark's child graphics with the on state.
    void UpdateCheckmarkChildren();

    bool isStaticalBlockClick_ = false;
    bool isDynamicBlockClick_ = false;
    bool isWaitingSetAsyncBlockClick_ = false;
    bool isAsyncBlockClick_ = false;
    engine::RoutineHandle pending_;
    Pair staticalHandler_;
    Pair dynamicHandler_;
    Pair dynamicChecker_;
    Pair asyncChecker_;
    Pair asyncHandler_;
    int childGraphicsListener_ = 0;
};

/*
 * Runs a click through three stages in a fixed order: static block, dynamic check, async check.
 * Each checker is called just before its flags are read, so a script can set them for the very
 * click being handled. The last stage lives in ResumePending, run as a routine whose handle is
 * pending_, and ends either in the async handler or in a flip of the toggle. Separately, the
 * checkmark's child graphics are matched to the on state on enable, on start and on each value
 * change.
 */
#include "ui/widgets/ToggleEx.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "startup/CSGameUtils.h"
#include "ui/widgets/TriggerCalls.h"

namespace {

void Store(lunex::LuaFunctionPtr& fn, lunex::LuaTablePtr& table, lunex::LuaFunctionPtr newFn, lunex::LuaTablePtr newTable) {
    fn = std::move(newFn);
    table = std::move(newTable);
}

}  // namespace

// Generates the Set and Clear methods of one pair. Set overwrites function and table together, so
// registering without a table does not leave the earlier table behind.
#define KIV_TOGGLE_PAIR(Name, member)                                                      \
    void ToggleEx::Set##Name(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {         \
        Store(member.fn, member.table, std::move(fn), std::move(table));                   \
    }                                                                                      \
    void ToggleEx::Clear##Name() { member = {}; }
KIV_TOGGLE_PAIR(StaticalBlockClickHandler, staticalHandler_)
KIV_TOGGLE_PAIR(DynamicBlockClickHandler, dynamicHandler_)
KIV_TOGGLE_PAIR(DynamicBlockClickChecker, dynamicChecker_)
KIV_TOGGLE_PAIR(AsyncBlockClickHandler, asyncHandler_)
KIV_TOGGLE_PAIR(AsyncBlockClickChecker, asyncChecker_)
#undef KIV_TOGGLE_PAIR

void ToggleEx::CallPair(const Pair& pair) {
    // Copies: the script may replace the pair while it runs.
    const Pair p = pair;
    // An unbound checker is simply skipped, and its flags then keep whatever value they last had.
    if (!Framework::trigger::IsBound(p.fn)) return;
    // A table the script runtime has released is passed as null, while the function is still
    // called.
    lunex::LuaTablePtr table = Framework::trigger::IsBound(p.table) ? p.table : nullptr;
    Kiv::CSGameUtils::tryCallHandler(p.fn, table, this);
}

void ToggleEx::OnPointerClick(engine::PointerEventData&) {
    // One touch or none goes on, so a mouse click that reports no touches is handled too.
    if (engine::Input::touchCount() >= 2) return;
    if (isStaticalBlockClick_) {
        CallPair(staticalHandler_);
        return;
    }
    CallPair(dynamicChecker_);
    // Read only after the checker has run. Nothing here resets the flag, so it goes on diverting
    // clicks until a script clears it.
    if (isDynamicBlockClick_) {
        CallPair(dynamicHandler_);
        return;
    }
    CallPair(asyncChecker_);
    // A new click replaces one still held. Two clicks during the same wait therefore leave one
    // routine and at most one flip, where two routines would flip the toggle on and back off.
    DropPending();
    // The returned Wait is not used on this path, so a click whose waiting flag is still set ends
    // here without a decision.
    if (!sceneObject().activeInHierarchy()) {
        // Routines cannot run on an inactive object: decide at once.
        ResumePending();
        return;
    }
    pending_ = StartRoutine([this] { return ResumePending(); });
}

engine::Wait ToggleEx::ResumePending() {
    // The flags are read afresh on every pass. If waiting is true for two passes and then false
    // with no async block, the third pass flips the toggle.
    if (isWaitingSetAsyncBlockClick_) return engine::Wait::NextFrame();
    if (isAsyncBlockClick_) {
        CallPair(asyncHandler_);
    } else if (IsActive() && IsInteractable()) {
        // Checked at decision time, since the toggle may have been disabled or made
        // non-interactable while the click was held.
        SetIsOn(!isOn());
    }
    return engine::Wait::Done();
}

void ToggleEx::DropPending() {
    if (pending_.IsRunning()) StopRoutine(pending_);
    pending_ = {};
}

void ToggleEx::UpdateCheckmarkChildren() {
    engine::Graphic* mark = graphic();
    if (mark == nullptr || !engine::Application::isPlaying()) return;
    const float alpha = isOn() ? 1.0f : 0.0f;
    engine::Transform& t = mark->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        // The duration of 0 applies the alpha without a fade. Children that carry no Graphic are
        // passed over.
        if (auto* g = t.GetChild(i)->sceneObject().GetComponent<engine::Graphic>()) g->CrossFadeAlpha(alpha, 0, true);
    }
}

void ToggleEx::OnEnable() {
    engine::Toggle::OnEnable();
    UpdateCheckmarkChildren();
}

void ToggleEx::Start() {
    engine::Toggle::Start();
    UpdateCheckmarkChildren();
    // The weak-style test of self skips the update once the toggle is gone. The returned id is
    // kept so that OnDestroy can detach exactly this listener.
    childGraphicsListener_ = onValueChanged().AddListener([self = engine::Ref<ToggleEx>(this)](bool) {
        if (self) self->UpdateCheckmarkChildren();
    });
}

void ToggleEx::OnDisable() {
    engine::Toggle::OnDisable();
    // A held click does not outlive the disable, so enabling the toggle again cannot flip it by an
    // old click.
    DropPending();
}

void ToggleEx::OnDestroy() {
    engine::Toggle::OnDestroy();
    const engine::SceneObject* go = &sceneObject();
    const std::pair<const char*, Pair*> reported[] = {
        {"ToggleEx._luaStaticalBlockClickHandler", &staticalHandler_},
        {"ToggleEx._luaDynamicBlockClickHandler", &dynamicHandler_},
        {"ToggleEx._luaDynamicBlockClickChecker", &dynamicChecker_},
        {"ToggleEx._luaAsyncBlockClickChecker", &asyncChecker_},
        {"ToggleEx._luaAsyncBlockClickHandler", &asyncHandler_},
    };
    // Each pair is tested before it is emptied, so the log names every handler the scripts left
    // bound.
    for (const auto& [prefix, pair] : reported) {
        if (Framework::trigger::IsBound(pair->fn)) Framework::UIEventUtil::LogErrorGOPath(prefix, go);
        *pair = {};
    }
    DropPending();
    // The id is still 0 if Start never ran, and then there is nothing to detach.
    if (childGraphicsListener_ != 0) onValueChanged().RemoveListener(childGraphicsListener_);
    childGraphicsListener_ = 0;
}

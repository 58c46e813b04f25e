// Shared pieces of the pointer triggers: the listener entry of the click and drag triggers, whether a script reference is still bound, the
// single-touch guard, and the protected call of a script listener.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"

namespace Framework::trigger {

// Held and not yet released by the script runtime.
template <class R>
bool IsBound(const std::shared_ptr<R>& ref) {
    return ref && ref->IsAlive();
}

// Drops the hold on a script value now and forgets it.
template <class R>
void Release(std::shared_ptr<R>& ref) {
    if (ref && ref->IsAlive()) ref->Dispose();
    ref.reset();
}

// In the editor always; elsewhere only while exactly one touch is on the screen.
bool SingleTouch();

// Calls fn with the table first (when bound, or always with `tableAlways`, as nil when absent),
// then args. A script error is logged as "<where>: <message>" and goes no further, so a faulty
// listener cannot break the frame that delivered the event.
void CallScript(std::string_view where, const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table,
                bool tableAlways, std::initializer_list<lunex::Value> args);

// A listener of one pointer-event kind: host callback, parameter, script function and table.
using PointerHandler = std::function<void(engine::PointerEventData&, const lunex::Value&)>;
struct PointerEntry {
    PointerHandler handler;
    lunex::Value param;
    lunex::LuaFunctionPtr luaHandler;
    lunex::LuaTablePtr luaHandlerTarget;
};

// Calls the slot's listener, if any: the host callback with (event, parameter), then the script
// function with (table when bound, event, parameter).
void FirePointer(const std::optional<PointerEntry>& slot, engine::PointerEventData& eventData, std::string_view where);

}  // namespace Framework::trigger

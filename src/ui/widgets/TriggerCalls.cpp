/*
 * Carries a pointer event from a trigger to its listener. FirePointer copies the entry, runs the
 * host callback and then hands the script function to CallScript, which pushes the arguments by
 * hand and turns exceptions into log lines.
 */
#include "ui/widgets/TriggerCalls.h"

#include <exception>
#include <string>

#include "core/CLogger.h"
#include "engine/Input.h"
#include "startup/OSDef.h"

namespace Framework::trigger {

bool SingleTouch() {
    // Outside the editor a count of 0 fails just as 2 does.
    return OSDef::isEditor || engine::Input::touchCount() == 1;
}

void CallScript(std::string_view where, const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table,
                bool tableAlways, std::initializer_list<lunex::Value> args) {
    if (!IsBound(fn)) return;
    try {
        fn->BeginCall();
        // If pushing an argument throws, the call already begun must be ended before the error
        // reaches the outer handler, which logs it.
        try {
            lua_State* L = fn->GetL();
            if (IsBound(table)) {
                table->Push(L);
            } else if (tableAlways) {
                // The nil holds the table's place, so the arguments after it keep their positions.
                lua_pushnil(L);
            }
            for (const lunex::Value& v : args) v.Push(L);
        } catch (...) {
            fn->EndCall();
            throw;
        }
        fn->Run();
        fn->EndCall();
    } catch (const std::exception& e) {
        CLogger::LogError(std::string(where) + ": " + e.what());
    }
}

void FirePointer(const std::optional<PointerEntry>& slot, engine::PointerEventData& eventData, std::string_view where) {
    if (!slot) return;
    PointerEntry e = *slot;  // the listener may replace or remove its own entry
    // The host callback runs outside CallScript's protection: an exception from it leaves this
    // function before the script is called.
    if (e.handler) e.handler(eventData, e.param);
    CallScript(where, e.luaHandler, e.luaHandlerTarget, false, {lunex::Value(eventData.Share()), e.param});
}

}  // namespace Framework::trigger

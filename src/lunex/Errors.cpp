// Script errors from C++: the throw operation, the capture of exceptions in generated functions
// and the stack trace.
#include <string>

#include "lunex/Internals.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace lunex {

namespace {

// The message of the exception being turned into a script error. Filled inside the catch handler,
// raised after it (see Guarded).
struct Captured {
    // The text and argument position pass from Capture to RaiseCaptured through this one
    // per-thread slot, so RaiseCaptured must run before another Capture on the same thread
    // overwrites it. An arg of 0 means the error belongs to no argument.
    std::string message;
    int arg = 0;
};
thread_local Captured captured;

}  // namespace

void Throw(lua_State* L, const std::string& message) {
    throw LuaException(message + "\n" + detail::Traceback(L, 0));
}

namespace detail {

int Capture(lua_State* L, std::exception_ptr error) {
    // Cleared first, so the position of an earlier ArgError cannot attach itself to an unrelated
    // exception.
    captured.arg = 0;
    try {
        // Rethrowing is how the type behind the exception_ptr is recovered. ArgError has to be
        // caught before std::exception, its base, or its position would be lost.
        std::rethrow_exception(error);
    } catch (const ArgError& e) {
        captured.arg = e.Arg();
        captured.message = e.what();
    } catch (const std::exception& e) {
        captured.message = e.what();
    } catch (...) {
        captured.message = "unknown C++ exception";
    }
    if (LuaState* state = LuaState::Get(L)) state->RecordError(std::move(error), captured.message);
    return -1;
}

int RaiseCaptured(lua_State* L) {
    // The runtime gets its own copy of the text, and both exits below leave by raising, so nothing
    // after them runs. With arg 2, luaL_argerror adds the position to the message.
    lua_pushlstring(L, captured.message.data(), captured.message.size());
    if (captured.arg > 0) return luaL_argerror(L, captured.arg, lua_tostring(L, -1));
    return lua_error(L);
}

std::string CountMessage(int n) { return "no overload for method takes '" + std::to_string(n) + "' arguments"; }

void ThrowNilIndex(lua_State* L, int keyIdx) {
    // The type is tested first because lua_tostring would turn a number key into a string in its
    // stack slot.
    const char* name = lua_type(L, keyIdx) == LUA_TSTRING ? lua_tostring(L, keyIdx) : "?";
    throw LuaException(std::string("attempt to index ") + name + " on a nil value");
}

void ThrowBadValue(lua_State* L, const char* message) {
    const char* name = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "?";
    throw LuaException(std::string("bad value for property ") + name + " (" + message + ")");
}

void ThrowNullReference(const engine::TypeInfo& type) {
    throw NullReferenceError("object reference is nil (" + type.FullName() + ")");
}

void ThrowDestroyed(const engine::TypeInfo& type) {
    throw engine::DestroyedObjectError("the " + type.FullName() + " object has been destroyed");
}

std::string Traceback(lua_State* L, int level) {
    std::string out = "stack traceback:";
    lua_Debug ar;
    int shown = 0;
    for (int lvl = level; lua_getstack(L, lvl, &ar) != 0; ++lvl) {
        // At most 22 frames are written; a 23rd adds only "..." and ends the walk.
        if (++shown > 22) {
            out += "\n\t...";
            break;
        }
        lua_getinfo(L, "Snl", &ar);
        out += "\n\t";
        out += ar.short_src;
        out += ':';
        // C functions have no current line, so one prints as "[C]: ?", while a named script
        // function prints as "a.lua:12: in function 'f'".
        if (ar.currentline > 0) {
            out += std::to_string(ar.currentline);
            out += ':';
        }
        if (ar.namewhat != nullptr && *ar.namewhat != '\0') {
            out += " in function '";
            out += ar.name != nullptr ? ar.name : "?";
            out += '\'';
        } else if (*ar.what == 'm') {
            out += " in main chunk";
        } else if (*ar.what == 'C' || *ar.what == 't') {
            out += " ?";
        } else {
            // A function without a known name is identified by where it is defined, as in
            // "a.lua:12: in function <a.lua:10>".
            out += " in function <";
            out += ar.short_src;
            out += ':';
            out += std::to_string(ar.linedefined);
            out += '>';
        }
    }
    return out;
}

}  // namespace detail
}  // namespace lunex

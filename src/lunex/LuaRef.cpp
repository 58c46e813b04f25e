/*
 * Ties C++ reference objects to script values through registry reference numbers and runs
 * protected calls on them. A call keeps its place in frame_: BeginCall records the stack top, Run
 * turns the pushed arguments into results, and EndCall cuts the stack back to that top. Nested
 * calls of one function park the outer frame in saved_.
 */
#include "lunex/LuaRef.h"

#include "lunex/Internals.h"
#include "lunex/LuaState.h"

namespace lunex {

LuaBaseRef::LuaBaseRef(LuaState* state, std::shared_ptr<detail::StateAnchor> anchor, int ref)
    : state_(state), anchor_(std::move(anchor)), ref_(ref) {}

LuaBaseRef::~LuaBaseRef() {
    if (ref_ <= 0 || !anchor_) return;
    // Dropped while holds remain: the script value goes at the state's next Collect().
    std::lock_guard lock(anchor_->mutex);
    if (anchor_->state != nullptr) anchor_->orphans.push_back(ref_);
}

lua_State* LuaBaseRef::GetL() const { return state_ != nullptr ? state_->L() : nullptr; }

void LuaBaseRef::Dispose() {
    if (state_ == nullptr || ref_ <= 0 || holds_ <= 0) return;
    if (--holds_ == 0) state_->ReleaseRef(*this);
}

void LuaBaseRef::Push() const { Push(GetL()); }

// Coroutines of one Lua state share its registry, so the reference also works on a coroutine's
// stack.
void LuaBaseRef::Push(lua_State* L) const {
    if (IsAlive()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    } else {
        lua_pushnil(L);
    }
}

bool RefEquals(const LuaBaseRef* a, const LuaBaseRef* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return a->GetReference() > 0 && a->GetReference() == b->GetReference() && a->GetLuaState() == b->GetLuaState();
}

// --- Calls --------------------------------------------------------------------------------------

lua_State* LuaFunction::CallState() { return GetL(); }

void LuaFunction::BeginCall() {
    if (!IsAlive()) throw LuaException("function disposed");
    lua_State* L = CallState();
    if (frame_.base >= 0) saved_.push_back(frame_);
    frame_ = Frame{};
    frame_.base = lua_gettop(L);
    // With a top of 5, the error handler lands at 6, the function at 7 and the arguments from 8.
    // Run counts two arguments as 9 - 5 - 2, and the results replace the function from 7 on.
    lua_rawgeti(L, LUA_REGISTRYINDEX, GetLuaState()->In().errorHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, GetReference());
}

void LuaFunction::Run() {
    if (frame_.base < 0) throw LuaException("Run without BeginCall");
    lua_State* L = CallState();
    int nargs = lua_gettop(L) - frame_.base - 2;
    if (lua_pcall(L, nargs, LUA_MULTRET, frame_.base + 1) != 0) {
        // Text and cause are read before EndCall, which drops the message from the stack.
        std::string message = detail::ToText(L, -1);
        std::exception_ptr cause = GetLuaState()->CauseOf(message);
        EndCall();
        throw ScriptException(message, cause);
    }
    frame_.results = frame_.base + 2;
    frame_.read = frame_.results;
}

int LuaFunction::ResultCount() const {
    if (frame_.base < 0 || frame_.results == 0) return 0;
    return lua_gettop(GetL()) - frame_.results + 1;
}

// An inner call must end before the outer one continues, because this restores the most recently
// saved frame.
void LuaFunction::EndCall() {
    if (frame_.base < 0) return;
    if (lua_State* L = GetL()) lua_settop(L, frame_.base);
    if (!saved_.empty()) {
        frame_ = saved_.back();
        saved_.pop_back();
    } else {
        frame_ = Frame{};
    }
}

void LuaFunction::FailRead(const char* expected) {
    lua_State* L = CallState();
    std::string found = frame_.read == 0 || frame_.read > lua_gettop(L) ? "no value" : detail::TypeNameAt(L, frame_.read);
    std::string message = std::string(expected) + " expected, got " + found;
    EndCall();
    throw ScriptException(message);
}

void LuaFunction::Call() {
    BeginCall();
    Run();
    EndCall();
}

// Raw access skips the __index metamethod. The pop removes the value and the table, while fn keeps
// its own hold on the function.
LuaFunctionPtr LuaTable::RawGetFunction(const char* name) {
    if (!IsAlive()) return nullptr;
    lua_State* L = GetL();
    Push(L);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    LuaFunctionPtr fn;
    if (lua_type(L, -1) == LUA_TFUNCTION) fn = GetLuaState()->ToLuaFunction(L, -1);
    lua_pop(L, 2);
    return fn;
}

}  // namespace lunex

// Counted references from C++ to script values (functions, tables, any other value).
//
// A state keeps one shared reference object per script value while any hold on it remains: every
// conversion of a script value into a reference takes one hold on that object. Dispose() drops one
// hold at once; DeferRelease() (on the state) drops one at the state's next Collect(). The script
// value is released when its last hold goes, or, when C++ drops the last pointer to the object
// while holds remain, at the next Collect(). A released reference stays a valid C++ object that
// reads as not alive and pushes as nil.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lunex/Exceptions.h"
#include "lunex/Lua.h"

namespace lunex {

class LuaState;

namespace detail {
// Shared between a state and its reference objects, so that an object dropped on any thread (or
// after the state is gone) hands its script value back safely.
struct StateAnchor {
    std::mutex mutex;
    LuaState* state = nullptr;  // null once the state is disposed
    std::vector<int> orphans;   // references whose object died while holds remained
};
}  // namespace detail

class LuaBaseRef {
public:
    LuaBaseRef(const LuaBaseRef&) = delete;
    LuaBaseRef& operator=(const LuaBaseRef&) = delete;
    virtual ~LuaBaseRef();

    // The registry reference number; above 0 while the reference is alive.
    int GetReference() const { return ref_; }
    bool IsAlive() const { return ref_ > 0 && state_ != nullptr; }
    // The owning state, or null once it is disposed.
    LuaState* GetLuaState() const { return state_; }
    lua_State* GetL() const;
    int Holds() const { return holds_; }

    // Drops one hold now; the script value is released with the last hold.
    void Dispose();
    // Pushes the referenced value onto the owning state's stack; nil when released.
    void Push() const;
    void Push(lua_State* L) const;

protected:
    LuaBaseRef(LuaState* state, std::shared_ptr<detail::StateAnchor> anchor, int ref);

private:
    friend class LuaState;
    LuaState* state_;
    std::shared_ptr<detail::StateAnchor> anchor_;
    int ref_;
    int holds_ = 1;
};

using LuaRefPtr = std::shared_ptr<LuaBaseRef>;

// Two references are equal when they are the same object or hold the same reference number above 0
// in the same state.
bool RefEquals(const LuaBaseRef* a, const LuaBaseRef* b);

// A script function. Calls go Begin, typed pushes, Run, typed reads, End; they may nest on one
// thread (a call of the same function made while it runs saves and restores the outer call's
// positions). Every failing step ends the call before its exception leaves it.
class LuaFunction : public LuaBaseRef {
public:
    // Raises LuaException("function disposed") once the function is released.
    void BeginCall();
    template <class T>
    void PushArg(const T& value);
    void PushArgs() {}
    template <class T, class... Rest>
    void PushArgs(const T& first, const Rest&... rest) {
        PushArg(first);
        PushArgs(rest...);
    }
    // Calls the function in protected mode with everything pushed since BeginCall, keeping all
    // results. A script error ends the call and raises ScriptException.
    void Run();
    // Reads the next result as T (see CheckResult in Stack.h for the accepted values); a wrong or
    // missing value ends the call and raises ScriptException naming the expected and found kinds.
    template <class T>
    T Read();
    // Number of results the last Run left.
    int ResultCount() const;
    void EndCall();

    // One-step call without arguments or results.
    void Call();
    // Begin, push each argument, run, read the first result as R (nothing for void), end.
    template <class R = void, class... A>
    R Invoke(const A&... args);

    bool InCall() const { return frame_.base >= 0; }

private:
    friend class LuaState;
    using LuaBaseRef::LuaBaseRef;
    struct Frame {
        int base = -1;     // stack top before the call
        int results = 0;   // first result position
        int read = 0;      // next result to read
    };
    [[noreturn]] void FailRead(const char* expected);
    lua_State* CallState();
    Frame frame_;
    std::vector<Frame> saved_;
};

using LuaFunctionPtr = std::shared_ptr<LuaFunction>;

class LuaTable : public LuaBaseRef {
public:
    // The function stored under `name` (raw access), as a new hold, or null.
    LuaFunctionPtr RawGetFunction(const char* name);

private:
    friend class LuaState;
    using LuaBaseRef::LuaBaseRef;
};

using LuaTablePtr = std::shared_ptr<LuaTable>;

// Any other script value kept from C++ (a coroutine, a foreign userdata).
class LuaValueRef : public LuaBaseRef {
private:
    friend class LuaState;
    using LuaBaseRef::LuaBaseRef;
};

}  // namespace lunex

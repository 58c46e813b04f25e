/*
 * Lets script coroutines sleep until an engine event. A script helper calls a Wait function and
 * then yields; Schedule starts a ResumeRoutine on the host component and records it in the state's
 * WaitTable, and that routine resumes the coroutine when the wait ends. Stopping a wait, or
 * scheduling another for the same coroutine, goes through StopPending. RegisterWaits has to run
 * first, since it creates the table and names the host.
 */
#include "lunex/Waits.h"

#include <unordered_map>

#include "engine/AsyncOperation.h"
#include "engine/Routine.h"
#include "lunex/Internals.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace lunex {

namespace detail {

// Owned by the Lua state's internals. Running routines point to it weakly, so they neither prolong
// its life nor fail when it is gone.
struct WaitTable {
    engine::Ref<engine::Component> host;
    struct Pending {
        engine::RoutineHandle routine;
        LuaRefPtr coroutine;
    };
    // The key is the coroutine's thread pointer. The reference in the entry keeps that coroutine
    // from being collected, so its address cannot pass to another one while the entry exists.
    std::unordered_map<const void*, Pending> pending;  // by coroutine
};

}  // namespace detail

namespace {

using detail::WaitTable;

// Resumes a coroutine once its wait is over.
class ResumeRoutine : public engine::Routine {
public:
    ResumeRoutine(std::weak_ptr<WaitTable> table, LuaRefPtr co, engine::Wait wait)
        : table_(std::move(table)), co_(std::move(co)), wait_(std::move(wait)) {}

    // The first step hands the wait to the engine; the next one comes when that wait is over,
    // resumes the coroutine and ends the routine.
    engine::Wait Step() override {
        if (first_) {
            first_ = false;
            return wait_;
        }
        Resume();
        return engine::Wait::Done();
    }

private:
    void Resume() {
        // Moving the reference out leaves the member empty, so a repeated call would return at the
        // next line.
        LuaRefPtr co = std::move(co_);
        if (!co || !co->IsAlive()) return;  // the state is gone
        lua_State* L = co->GetL();
        co->Push(L);
        lua_State* thread = lua_tothread(L, -1);
        lua_pop(L, 1);  // the reference keeps the coroutine alive
        // The entry must go before lua_resume: the script may wait again at once and store a new
        // entry under the same key, which a later erase would remove. The comparison with co makes
        // sure that only this routine's own entry is erased.
        if (auto table = table_.lock()) {
            auto it = table->pending.find(thread);
            if (it != table->pending.end() && it->second.coroutine == co) table->pending.erase(it);
        }
        // Resumes with no arguments, so the yield in the script helpers returns nothing. LUA_YIELD
        // means the coroutine paused again, typically in its next wait, and is not an error.
        int status = lua_resume(thread, 0);
        std::string error;
        if (status != 0 && status != LUA_YIELD) {
            error = detail::ToText(thread, -1);
            // Lua leaves a failed coroutine's stack in place, so the traceback can still be taken
            // here, before lua_settop clears it. An error that already carries a traceback is not
            // given a second one.
            if (error.find("stack traceback:") == std::string::npos) error += "\n" + detail::Traceback(thread, 0);
            lua_settop(thread, 0);
        }
        // Released before the throw, so a script error does not leave the reference behind.
        co->Dispose();
        if (!error.empty()) throw ScriptException(error);
    }

    std::weak_ptr<WaitTable> table_;
    LuaRefPtr co_;
    engine::Wait wait_;
    bool first_ = true;
};

// Throws until RegisterWaits has created the table.
WaitTable& Table(lua_State* L) {
    LuaState::Internals& in = detail::StateOf(L)->In();
    if (!in.waits) throw LuaException("the wait helpers are not registered");
    return *in.waits;
}

lua_State* CheckCoroutine(lua_State* L) {
    lua_State* thread = lua_tothread(L, 1);
    if (thread == nullptr) detail::ThrowArgError(L, 1, "thread");
    return thread;
}

// Does nothing when the coroutine has no pending wait. The entry is moved out and erased before
// Stop and Dispose, so the table is already consistent when they run.
void StopPending(WaitTable& table, const void* thread) {
    auto it = table.pending.find(thread);
    if (it == table.pending.end()) return;
    WaitTable::Pending pending = std::move(it->second);
    table.pending.erase(it);
    pending.routine.Stop();
    if (pending.coroutine) pending.coroutine->Dispose();
}

// Expects the coroutine as argument 1. Argument, table and host are checked before the old wait is
// dropped, so a failure in those checks leaves it running; if the host then refuses the routine,
// the old wait is already gone.
void Schedule(lua_State* L, engine::Wait wait) {
    lua_State* thread = CheckCoroutine(L);
    LuaState* state = detail::StateOf(L);
    WaitTable& table = Table(L);
    engine::Component* host = table.host.Get();
    if (host == nullptr) throw LuaException("the component that runs the waits is gone");
    // One wait per routine: a new one replaces what it waited for.
    StopPending(table, thread);
    LuaRefPtr co = state->ToLuaValueRef(L, 1);
    auto routine = std::make_unique<ResumeRoutine>(state->In().waits, co, std::move(wait));
    engine::RoutineHandle handle = host->StartRoutine(std::move(routine));
    // The refused routine will never resume the coroutine, so the reference is released here and
    // no entry is stored.
    if (!handle) {
        co->Dispose();
        throw LuaException("the component that runs the waits is not active");
    }
    table.pending[thread] = WaitTable::Pending{handle, co};
}

void WaitSeconds(lua_State* L) {
    double seconds = Stack<double>::Get(L, 2);
    Schedule(L, engine::Wait::Seconds(seconds));
}
void WaitFixedStep(lua_State* L) { Schedule(L, engine::Wait::FixedUpdate()); }
void WaitEndOfFrame(lua_State* L) { Schedule(L, engine::Wait::EndOfFrame()); }
void WaitNextFrame(lua_State* L) { Schedule(L, engine::Wait::NextFrame()); }
// Waits for a routine handed to the script (it starts now, on the host) or an operation.
void WaitFor(lua_State* L) {
    // A null routine or operation passes the type test but not the inner check, so it ends in the
    // same argument error as a wrong type.
    if (Stack<std::shared_ptr<engine::ScriptRoutine>>::Test(L, 2)) {
        std::shared_ptr<engine::ScriptRoutine> routine = Stack<std::shared_ptr<engine::ScriptRoutine>>::Get(L, 2);
        if (routine) {
            Schedule(L, engine::Wait::Run(routine->Take()));
            return;
        }
    } else if (Stack<std::shared_ptr<engine::AsyncOperation>>::Test(L, 2)) {
        std::shared_ptr<engine::AsyncOperation> op = Stack<std::shared_ptr<engine::AsyncOperation>>::Get(L, 2);
        if (op) {
            Schedule(L, engine::Wait::For(std::move(op)));
            return;
        }
    }
    detail::ThrowArgError(L, 2, "Engine.Routine or Engine.AsyncOperation");
}
void StopWait(lua_State* L) {
    lua_State* thread = CheckCoroutine(L);
    StopPending(Table(L), thread);
}

// The script side: routines as coroutines that wait through the functions above.
const char* const kCoroutineHelpers = R"lua(
local create, running, resume, yield, status = coroutine.create, coroutine.running, coroutine.resume, coroutine.yield, coroutine.status
local WaitSeconds, WaitFixedStep, WaitEndOfFrame, WaitNextFrame, WaitFor, StopWait = WaitSeconds, WaitFixedStep, WaitEndOfFrame, WaitNextFrame, WaitFor, StopWait
local error = error

local function current(what)
    local co = running()
    if co == nil then error(what .. " can only be called inside a routine", 3) end
    return co
end

-- Runs f as a routine, at once up to its first wait; returns the coroutine.
function coroutine.start(f, ...)
    local co = create(f)
    local ok, err = resume(co, ...)
    if not ok then error(err, 0) end
    return co
end

function coroutine.wait(seconds)
    WaitSeconds(current("coroutine.wait"), seconds)
    return yield()
end

function coroutine.step()
    WaitNextFrame(current("coroutine.step"))
    return yield()
end

function coroutine.fixedstep()
    WaitFixedStep(current("coroutine.fixedstep"))
    return yield()
end

function coroutine.endofframe()
    WaitEndOfFrame(current("coroutine.endofframe"))
    return yield()
end

-- Runs a routine object (Resource:GetAssetAsync gives one) and waits until it ends, or waits
-- until an operation (a scene load) is done.
function coroutine.waitfor(routineOrOperation)
    WaitFor(current("coroutine.waitfor"), routineOrOperation)
    return yield()
end

-- Drops the routine's pending wait: it is not resumed any more.
function coroutine.stop(co)
    if co ~= nil and status(co) ~= "dead" then StopWait(co) end
end
)lua";

}  // namespace

void RegisterWaits(LuaState& state, engine::Component& host) {
    LuaState::Internals& in = state.In();
    // A repeated call keeps the table, so waits already pending can still be found and stopped;
    // only later ones start on the new host.
    if (!in.waits) in.waits = std::make_shared<WaitTable>();
    in.waits->host = engine::Ref<engine::Component>(&host);
    state.OpenModule();
    state.AddFunction("WaitSeconds", RawFn<&WaitSeconds>);
    state.AddFunction("WaitFixedStep", RawFn<&WaitFixedStep>);
    state.AddFunction("WaitEndOfFrame", RawFn<&WaitEndOfFrame>);
    state.AddFunction("WaitNextFrame", RawFn<&WaitNextFrame>);
    state.AddFunction("WaitFor", RawFn<&WaitFor>);
    state.AddFunction("StopWait", RawFn<&StopWait>);
    state.CloseModule();
    // Must come after the registrations: the chunk copies the Wait functions into locals as it
    // runs, and would capture nil if they were not there yet. Its helpers call those copies, so
    // replacing the globals later does not affect them.
    state.DoString(kCoroutineHelpers, "=lunex.coroutine");
}

}  // namespace lunex

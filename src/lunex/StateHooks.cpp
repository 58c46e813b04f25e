// A state's own script reader and error output, chunk runs with a result, dotted function look-up
// and calls with an argument list: what a host needs to serve scripts that it downloaded itself,
// apart from the game's.
#include <utility>

#include "lunex/DebugLog.h"
#include "lunex/FileLoader.h"
#include "lunex/Internals.h"
#include "lunex/LuaState.h"

namespace lunex {

// An empty hook puts reads back on the process-wide file loader, since ReadScript tests the hook
// on each call.
void LuaState::SetLoaderHook(LoaderHook hook) { in_->loaderHook = std::move(hook); }

void LuaState::SetErrorHook(ErrorHook hook) { in_->errorHook = std::move(hook); }

bool LuaState::HasLoaderHook() const { return static_cast<bool>(in_->loaderHook); }

// A set hook replaces the file loader entirely: when it returns nullopt, there is no second try
// through LuaFileLoader.
std::optional<std::vector<std::uint8_t>> LuaState::ReadScript(const std::string& name) {
    if (in_->loaderHook) return in_->loaderHook(name);
    return LuaFileLoader::Instance().ReadFile(name);
}

std::string LuaState::ScriptSearchReport(const std::string& name) {
    if (in_->loaderHook) return "\n\tthe state's loader has no script '" + name + "'";
    return LuaFileLoader::Instance().FindFileError(name);
}

void LuaState::ReportError(const std::string& text) {
    if (in_->errorHook) {
        in_->errorHook(text);
    } else {
        DebugLog::LogError(text);
    }
}

// Expects the error handler at base + 1, then the function and its nargs arguments. With base 3
// and two arguments, the handler is at 4, the function at 5 and the arguments at 6 and 7; the call
// leaves its one result or message at 5. Each exit cuts the stack back to base. A function that
// returns nothing yields nil, so nullopt means failure.
std::optional<Value> LuaState::ProtectedFirstResult(int base, int nargs) {
    int status = lua_pcall(L_, nargs, 1, base + 1);
    if (status != 0) {
        // The text is copied out before settop drops it, and the stack is back at base before the
        // error hook runs.
        std::string message = detail::ToText(L_, -1);
        lua_settop(L_, base);
        ReportError(message);
        return std::nullopt;
    }
    std::optional<Value> result;
    try {
        result = Value::FromStack(L_, -1);
    } catch (...) {
        lua_settop(L_, base);
        throw;
    }
    lua_settop(L_, base);
    return result;
}

std::optional<Value> LuaState::DoChunk(std::string_view bytes, const std::string& chunkName) {
    if (L_ == nullptr) {
        ReportError("cannot run " + chunkName + ": the script state is closed");
        return std::nullopt;
    }
    int base = lua_gettop(L_);
    // The handler goes in before the chunk because ProtectedFirstResult looks for it at base + 1.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->errorHandler);
    if (luaL_loadbuffer(L_, bytes.data(), bytes.size(), chunkName.c_str()) != 0) {
        std::string message = detail::ToText(L_, -1);
        lua_settop(L_, base);
        ReportError(message);
        return std::nullopt;
    }
    return ProtectedFirstResult(base, 0);
}

// For "a.b.f" this reads a from the globals, b from a, then f from b. A final value that is not a
// function gives null.
LuaFunctionPtr LuaState::GetFunctionByPath(std::string_view path) {
    if (L_ == nullptr || path.empty()) return nullptr;
    int base = lua_gettop(L_);
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::string_view step = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        int t = lua_type(L_, -1);
        // Only tables are walked: a userdata's __index could run arbitrary members.
        if (step.empty() || t != LUA_TTABLE) {
            lua_settop(L_, base);
            return nullptr;
        }
        lua_pushlstring(L_, step.data(), step.size());
        // The raw read skips metatables, so a function reachable only through a table's __index is
        // not found.
        lua_rawget(L_, -2);
        // Dropping the parent table keeps just one value above base, however deep the path.
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    LuaFunctionPtr fn;
    if (lua_type(L_, -1) == LUA_TFUNCTION) fn = MakeRef<LuaFunction>(L_, -1);
    lua_settop(L_, base);
    return fn;
}

std::optional<Value> LuaState::CallFunction(const LuaFunctionPtr& fn, const std::vector<Value>& args) {
    if (L_ == nullptr || !fn || !fn->IsAlive() || fn->GetLuaState() != this) {
        ReportError("cannot call a released script function");
        return std::nullopt;
    }
    int base = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->errorHandler);
    fn->Push(L_);
    // A failing conversion may leave the handler, function and earlier arguments behind, so the
    // stack is reset before rethrowing.
    try {
        for (const Value& arg : args) arg.Push(L_);
    } catch (...) {
        lua_settop(L_, base);
        throw;
    }
    return ProtectedFirstResult(base, static_cast<int>(args.size()));
}

}  // namespace lunex

/*
 * Adapts the logger to Lua: small functions turn stack values into the arguments the logger takes,
 * and the two Register functions bind them under their script names. Log and ForceLog share a body
 * that checks an optional color, while the calls with a single message share a template. Errors
 * reported by scripts go through the engine's log like those of C++ code, so they reach the
 * general log by the same hook.
 */
#include "core/CLoggerWrap.h"

#include <exception>
#include <string>

#include "lunex/Wrap.h"

namespace {

using Framework::CLogger;

// Any script value is a message; nil is "null".
std::string MessageAt(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return "null";
    // The type is tested exactly, because lua_tolstring would also accept a number and change it
    // to a string in place on the stack. Taking the length keeps embedded zero bytes.
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    return lunex::detail::ToText(L, idx);
}

// Accepts a message and an optional color that is a string or nil; a number is refused as a color
// although Lua could convert it. An explicit nil differs from a missing argument: ForceLog("a")
// prints in white, ForceLog("a", nil) without color tags.
int LogBody(lua_State* L, bool forced) {
    const int n = lua_gettop(L);
    if (n < 1 || n > 2 || (n == 2 && !lua_isnil(L, 2) && lua_type(L, 2) != LUA_TSTRING)) {
        lunex::Throw(L, std::string("invalid arguments to method: Framework.CLogger.") + (forced ? "ForceLog" : "Log"));
    }
    const std::string msg = MessageAt(L, 1);
    std::string color;
    if (n == 2 && lua_type(L, 2) == LUA_TSTRING) {
        color = lua_tostring(L, 2);
    } else if (n == 1 && forced) {
        // The default argument of CLogger::ForceLog never applies here, since a color is always
        // passed, so its value is repeated and the two must stay equal.
        color = "#ffffff";
    }
    if (forced) {
        CLogger::ForceLog(msg, color);
    } else {
        CLogger::Log(msg, color);
    }
    return 0;
}

int Log(lua_State* L) { return LogBody(L, false); }
int ForceLog(lua_State* L) { return LogBody(L, true); }

// The target is a template argument, so each logger call gets its own plain Lua function. Exactly
// one argument is required, and an explicit nil counts: LogWarn(nil) logs "null", LogWarn() raises
// an error.
template <void (*F)(std::string_view)>
int OneMessage(lua_State* L) {
    if (lua_gettop(L) != 1) lunex::Throw(L, lunex::detail::CountMessage(lua_gettop(L)));
    F(MessageAt(L, 1));
    return 0;
}

// Takes text so that it fits OneMessage, which CLogger::LogException with its std::exception
// parameter does not.
void LogExceptionText(std::string_view text) {
    // A script has no exception objects of its own: the value's text stands for the message.
    if (!CLogger::enableErrorLog) return;
    engine::Debug::LogError(std::string(text) + "\n");
}

// The flags are atomics, so scripts reach them through these plain bool functions rather than as
// variables.
bool GetEnableLog() { return CLogger::enableLog; }
void SetEnableLog(bool v) { CLogger::enableLog = v; }
bool GetEnableWarnLog() { return CLogger::enableWarnLog; }
void SetEnableWarnLog(bool v) { CLogger::enableWarnLog = v; }
bool GetEnableErrorLog() { return CLogger::enableErrorLog; }
void SetEnableErrorLog(bool v) { CLogger::enableErrorLog = v; }
bool GetIsDebugBuild() { return CLogger::isDebugBuild; }
// Changes the flag alone; the log switches that Init derived from the build kind stay as they are.
void SetIsDebugBuild(bool v) { CLogger::isDebugBuild = v; }
// The recorders reach scripts as opaque values.
void* GeneralRecorder() { return &CLogger::generalRecorder(); }
// Reading one of these properties creates the recorder if it does not exist yet. The logger keeps
// ownership, so the pointer must not be deleted.
void* ResRecorder() { return &CLogger::resRecorder(); }
void* TimeRecorder() { return &CLogger::timeRecorder(); }
void SetWebLogUrl(const std::string& url) { CLogger::SetWebLogUrl(url); }
void LogTimeStamp(const std::string& key) { CLogger::LogTimeStamp(key); }

}  // namespace

// Scripts see just what is listed between OpenClass and CloseClass; the webLogUrl getter, for one,
// is not. RawFn entries read the Lua stack themselves, while Fn entries wrap functions with
// ordinary C++ parameters.
void Framework_CLoggerWrap::Register(lunex::LuaState& L) {
    using T = Framework::CLogger;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("SetWebLogUrl", lunex::Fn<&SetWebLogUrl>);
    L.AddFunction("LogResource", lunex::RawFn<&OneMessage<&T::LogResource>>);
    L.AddFunction("LogTimeStamp", lunex::Fn<&LogTimeStamp>);
    L.AddFunction("ForceLog", lunex::RawFn<&ForceLog>);
    L.AddFunction("Log", lunex::RawFn<&Log>);
    L.AddFunction("LogException", lunex::RawFn<&OneMessage<&LogExceptionText>>);
    L.AddFunction("LogError", lunex::RawFn<&OneMessage<&T::LogError>>);
    L.AddFunction("LogWarn", lunex::RawFn<&OneMessage<&T::LogWarn>>);
    L.AddFunction("SendGeneralLogToWeb", lunex::Fn<&T::SendGeneralLogToWeb>);
    L.AddFunction("SendTimeLogToWeb", lunex::Fn<&T::SendTimeLogToWeb>);
    L.AddFunction("SendResourceLogToWeb", lunex::Fn<&T::SendResourceLogToWeb>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("enableLog", lunex::Getter<&GetEnableLog>, lunex::Setter<&SetEnableLog>);
    L.AddVariable("enableWarnLog", lunex::Getter<&GetEnableWarnLog>, lunex::Setter<&SetEnableWarnLog>);
    L.AddVariable("enableErrorLog", lunex::Getter<&GetEnableErrorLog>, lunex::Setter<&SetEnableErrorLog>);
    L.AddVariable("isDebugBuild", lunex::Getter<&GetIsDebugBuild>, lunex::Setter<&SetIsDebugBuild>);
    L.AddVariable("resRecorder", lunex::Getter<&ResRecorder>, nullptr);
    L.AddVariable("timeRecorder", lunex::Getter<&TimeRecorder>, nullptr);
    L.AddVariable("generalRecorder", lunex::Getter<&GeneralRecorder>, nullptr);
    L.CloseClass();
}

// The values are bound one by one, so a new enumerator needs its own line here before scripts can
// name it.
void Framework_LogSeverityWrap::Register(lunex::LuaState& L) {
    using E = Framework::LogSeverity;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Log", lunex::EnumValue<E::Log>, nullptr);
    L.AddVariable("LogDebug", lunex::EnumValue<E::LogDebug>, nullptr);
    L.AddVariable("LogInfo", lunex::EnumValue<E::LogInfo>, nullptr);
    L.AddVariable("LogWarning", lunex::EnumValue<E::LogWarning>, nullptr);
    L.AddVariable("LogAssert", lunex::EnumValue<E::LogAssert>, nullptr);
    L.AddVariable("LogError", lunex::EnumValue<E::LogError>, nullptr);
    L.AddVariable("LogException", lunex::EnumValue<E::LogException>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

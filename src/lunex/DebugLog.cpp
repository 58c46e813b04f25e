/*
 * Provides two output paths for the binding runtime: a levelled debug log and a script error
 * printer. Script calls first join their arguments into one line. Log lines then pass a level
 * check and go to the configured sink or the console, while error text is marked, written to the
 * engine's error log and given to the report hook. The log settings and the hook are process-wide,
 * each behind its own mutex.
 */
#include "lunex/DebugLog.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/Debug.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace lunex {

namespace {

struct LogConfig {
    std::mutex mutex;
    LogLevel level = LogLevel::Info;
    DebugLog::Sink sink;
};

LogConfig& Config() {
    static LogConfig config;
    return config;
}

void ConsoleSink(LogLevel level, std::string_view message) {
    // Indexed by the level's number, with no entry for Off; Write returns on Off before it gets
    // here.
    static constexpr const char* kTags[] = {"[lunex] ", "[lunex] warning: ", "[lunex] error: "};
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    // A string_view need not end in a null byte, so the length is passed explicitly.
    std::fprintf(out, "%s%.*s\n", kTags[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
    std::fflush(out);
}

// Joins the text forms of all arguments with tabs, as print does.
std::string JoinArgs(lua_State* L) {
    std::string text;
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += '\t';
        text += detail::ToText(L, i);
    }
    return text;
}

int ScriptPrintError(lua_State* L) {
    std::string text;
    try {
        text = JoinArgs(L);
    } catch (const std::exception& e) {
        return luaL_error(L, "%s", e.what());
    }
    ErrorPrint::Print(text);
    return 0;
}

ErrorPrint::ReportHook& Hook() {
    static ErrorPrint::ReportHook hook;
    return hook;
}

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

void ScriptLog(lua_State* L) { DebugLog::Log(JoinArgs(L)); }
void ScriptLogWarning(lua_State* L) { DebugLog::LogWarning(JoinArgs(L)); }
void ScriptLogError(lua_State* L) { DebugLog::LogError(JoinArgs(L)); }

}  // namespace

void ErrorPrint::SetReportHook(ReportHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

std::string ErrorPrint::Mark(std::string text) {
    static constexpr std::string_view kTrace = "stack traceback:";
    // kMarker itself contains kTrace, so the search resumes after the inserted text; resuming at
    // the same position would match again and never end.
    for (std::size_t at = text.find(kTrace); at != std::string::npos; at = text.find(kTrace, at + std::strlen(kMarker))) {
        text.replace(at, kTrace.size(), kMarker);
    }
    return text;
}

void ErrorPrint::Print(const std::string& text) {
    const std::string marked = Mark(text);
    engine::Debug::LogError(marked);
    ReportHook hook;
    {
        // The hook is copied under the lock and called after it, so a hook may call SetReportHook
        // without deadlocking.
        std::lock_guard lock(HookMutex());
        hook = Hook();
    }
    if (hook) hook(marked);
}

namespace detail {
void InstallErrorPrint(lua_State* L) {
    lua_pushcfunction(L, &ScriptPrintError);
    lua_setglobal(L, ErrorPrint::kGlobalName);
}
}  // namespace detail

void DebugLog::Write(LogLevel level, std::string_view message) {
    LogConfig& config = Config();
    Sink sink;
    {
        std::lock_guard lock(config.mutex);
        // With the level at Warning (1), an Info line (0) is dropped; with the level at Off (3),
        // nothing passes.
        if (level < config.level || level == LogLevel::Off) return;
        sink = config.sink;
    }
    if (sink) {
        sink(level, message);
    } else {
        ConsoleSink(level, message);
    }
}

void DebugLog::SetLevel(LogLevel level) {
    std::lock_guard lock(Config().mutex);
    Config().level = level;
}

LogLevel DebugLog::Level() {
    std::lock_guard lock(Config().mutex);
    return Config().level;
}

void DebugLog::SetSink(Sink sink) {
    std::lock_guard lock(Config().mutex);
    Config().sink = std::move(sink);
}

void DebugLogWrap::Register(LuaState& state) {
    state.OpenStaticLibrary("DebugLog");
    state.AddFunction("Log", RawFn<&ScriptLog>);
    state.AddFunction("LogWarning", RawFn<&ScriptLogWarning>);
    state.AddFunction("LogError", RawFn<&ScriptLogError>);
    state.CloseStaticLibrary();
}

}  // namespace lunex

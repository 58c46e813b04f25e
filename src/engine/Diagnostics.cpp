/*
 * Turns exceptions into records and hands them to registered handlers, then to the log; also
 * supplies stack-trace text, device information and a forced crash. Handlers and the trace
 * provider share one mutex-guarded state. They are copied under the lock and called after it is
 * released, so they may add, remove or log without deadlocking. A worker's exception travels from
 * Guard through FromCurrent to Raise.
 */
#include "engine/Diagnostics.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <typeinfo>

#include "engine/Debug.h"

namespace engine {

namespace {

struct HandlerState {
    std::mutex mutex;
    std::map<int, UnhandledException::Handler> handlers;
    // Reset leaves this counter alone, so an id from before a Reset cannot remove a handler added
    // after it.
    int next = 1;
    std::function<std::string()> traceProvider;
};

HandlerState& S() {
    static HandlerState state;
    return state;
}

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; a name it cannot
    // decode is returned as it came.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

}  // namespace

std::string ExceptionRecord::Name() const {
    // "Game.Battle.Unit" gives "Unit"; a name without a dot, such as "std::runtime_error", comes
    // back whole.
    const auto dot = typeName.rfind('.');
    return dot == std::string::npos ? typeName : typeName.substr(dot + 1);
}

std::string ExceptionRecord::ToString() const {
    std::string text = typeName + ": " + message;
    if (!frames.empty()) text += "\n" + StackTrace();
    return text;
}

std::string ExceptionRecord::StackTrace() const {
    std::string text;
    for (const auto& f : frames) {
        if (!text.empty()) text += "\n";
        // Gives lines such as "  at Game.Unit.Attack (Int32 damage) [Unit.cs:12]"; the bracket is
        // left out when the file is empty.
        text += "  at " + f.declaringType + "." + f.method + " (";
        for (std::size_t i = 0; i < f.parameters.size(); ++i) {
            text += (i ? ", " : "") + f.parameters[i].first + " " + f.parameters[i].second;
        }
        text += ")";
        if (!f.file.empty()) text += " [" + f.file + ":" + std::to_string(f.line) + "]";
    }
    return text;
}

ExceptionRecord ExceptionRecord::FromCurrent(std::exception_ptr error) {
    ExceptionRecord record;
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr. A null pointer throws
        // nothing and leaves the default type name with an empty message.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        record.typeName = Demangle(typeid(e).name());
        record.baseChain = {kBaseType};
        record.message = e.what();
    } catch (...) {
        record.message = "unknown exception";
    }
    return record;
}

UnhandledException::HandlerId UnhandledException::Add(Handler handler) {
    std::lock_guard lock(S().mutex);
    const int id = S().next++;
    S().handlers.emplace(id, std::move(handler));
    return id;
}

void UnhandledException::Remove(HandlerId id) {
    std::lock_guard lock(S().mutex);
    S().handlers.erase(id);
}

void UnhandledException::Raise(const void* sender, const UnhandledExceptionArgs& args) {
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(S().mutex);
        // The map is ordered by id, so handlers run in the order added. One removed while this
        // copy is being run still gets the call.
        for (const auto& [id, h] : S().handlers) handlers.push_back(h);
    }
    for (const Handler& h : handlers) {
        try {
            h(sender, &args);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("an unhandled-exception handler failed: ") + e.what());
        }
    }
    // As the engine does for every unhandled exception: one line at the exception log type.
    if (args.exceptionObject) {
        const ExceptionRecord& r = *args.exceptionObject;
        std::string trace;
        // Shorter than StackTrace(): no parameters or file, and every line ends in '\n'.
        for (const auto& f : r.frames) trace += f.declaringType + "." + f.method + "\n";
        Debug::LogException(r.typeName + ": " + r.message, trace);
    }
}

void UnhandledException::Guard(const char* workerName, const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        auto record = std::make_shared<ExceptionRecord>(ExceptionRecord::FromCurrent(std::current_exception()));
        // The log then tells which worker failed, for example "loader: disk full".
        record->message = std::string(workerName) + ": " + record->message;
        Raise(workerName, UnhandledExceptionArgs{std::move(record), false});
    }
}

void UnhandledException::Reset() {
    std::lock_guard lock(S().mutex);
    S().handlers.clear();
    S().traceProvider = nullptr;
}

std::string StackTraceUtility::Current() {
    std::function<std::string()> provider;
    {
        std::lock_guard lock(S().mutex);
        // Copied so that the provider runs without the lock and may itself use this registry.
        provider = S().traceProvider;
    }
    return provider ? provider() : std::string();
}

void StackTraceUtility::SetProvider(std::function<std::string()> provider) {
    std::lock_guard lock(S().mutex);
    S().traceProvider = std::move(provider);
}

std::string EngineVersion() { return "2026.1.0k"; }

const char* ToString(DeviceType type) {
    switch (type) {
        case DeviceType::Handheld: return "Handheld";
        case DeviceType::Console: return "Console";
        case DeviceType::Desktop: return "Desktop";
        case DeviceType::Unknown: break;
    }
    return "Unknown";
}

SystemInfo& SystemInfo::Current() {
    static SystemInfo info;
    return info;
}

// Assigns into the one instance, so references from Current() stay valid and see the defaults
// again.
void SystemInfo::ResetForTesting() { Current() = SystemInfo{}; }

void Diagnostics::ForceCrash(int mode) {
    std::fprintf(stderr, "ForceCrash: mode %d\n", mode);
    // abort() runs no destructors or exit handlers, so the line is flushed first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine

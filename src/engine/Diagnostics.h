// The engine's diagnostics surface: unhandled exceptions as records with their frames, raised on
// the thread that threw them; the current stack-trace text; the engine's version; the device
// and graphics-device information; and a forced crash for testing crash pipelines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct StackFrameRecord {
    std::string declaringType;  // "Game.Battle.Unit"
    std::string method;         // "Attack"
    std::vector<std::pair<std::string, std::string>> parameters;  // (type name, parameter name)
    std::string file;           // empty or "unknown" when the frame has no file information
    int line = 0;
};

// An exception as the runtime describes it.
struct ExceptionRecord {
    static constexpr const char* kBaseType = "System.Exception";

    std::string typeName = kBaseType;  // full name of the run-time type
    std::vector<std::string> baseChain;  // the base types, nearest first
    std::string message;
    std::vector<StackFrameRecord> frames;

    // The simple name: the part after the last '.'.
    std::string Name() const;
    // Whether the run-time type is exactly `fullName` (a derived type is not).
    bool IsExactly(std::string_view fullName) const { return typeName == fullName; }
    // "Type: message" and one "  at Type.Method (...)" line per frame.
    std::string ToString() const;
    // The frame lines alone, joined by '\n' (the runtime's stack-trace text); empty without frames.
    std::string StackTrace() const;
    // A record of a C++ exception: its demangled type under "System.Exception", its what().
    static ExceptionRecord FromCurrent(std::exception_ptr error);
};

struct UnhandledExceptionArgs {
    std::shared_ptr<const ExceptionRecord> exceptionObject;
    bool isTerminating = false;
};

class UnhandledException {
public:
    using Handler = std::function<void(const void* sender, const UnhandledExceptionArgs* args)>;
    using HandlerId = int;
    // Any thread; handlers run on the raising thread, outside the registry's lock.
    static HandlerId Add(Handler handler);
    static void Remove(HandlerId id);
    // Calls every handler, then logs the exception at the exception log type. Any thread.
    static void Raise(const void* sender, const UnhandledExceptionArgs& args);
    // For worker threads: runs `work`; an exception escaping it is raised here instead of ending
    // the process.
    static void Guard(const char* workerName, const std::function<void()>& work);
    static void Reset();
};

class StackTraceUtility {
public:
    // The current stack trace: the host's (the running script's traceback) when it supplies one,
    // else empty.
    static std::string Current();
    static void SetProvider(std::function<std::string()> provider);
};

// The engine's version string, as crash reports and SDKs are told it.
std::string EngineVersion();

enum class DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };
const char* ToString(DeviceType type);

// Device and graphics-device information; tests set what they need.
struct SystemInfo {
    std::string deviceModel = "KIV Headless";
    std::string deviceName = "kiv-client";
    DeviceType deviceType = DeviceType::Handheld;
    std::string deviceUniqueIdentifier = "00000000-0000-0000-0000-000000000000";
    int graphicsDeviceID = 0;
    std::string graphicsDeviceName = "Headless Renderer";
    std::string graphicsDeviceVendor = "KIV";
    std::string graphicsDeviceVersion = "Headless 1.0";
    int graphicsDeviceVendorID = 0;
    int graphicsMemorySize = 512;   // MB
    int systemMemorySize = 4096;    // MB
    std::string operatingSystem = "KIV Headless OS 1.0";
    std::string processorType = "Headless CPU";
    bool is64BitProcess = sizeof(void*) == 8;

    static SystemInfo& Current();
    static void ResetForTesting();
};

class Diagnostics {
public:
    // Writes the mode to standard error and aborts the process.
    [[noreturn]] static void ForceCrash(int mode);
};

}  // namespace engine

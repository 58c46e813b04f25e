/*
 * Holds the process-wide settings behind Application in one Settings object, which S() makes on
 * first use. Flags and numbers are atomics that are read and written one by one; the folder
 * strings share a mutex and go through Read and Write. Log handlers are passed on to LogHub, while
 * low-memory handlers sit in an event kept here. Reset restores the defaults and drops both sets
 * of handlers.
 */
#include "engine/Application.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Event.h"
#include "engine/LogHub.h"

namespace engine {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    // A variable that is set but empty counts as not set.
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

// "/data//" becomes "/data". The size check keeps the root folder "/" from turning into an empty
// path.
std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct Settings {
    std::mutex mutex;  // guards the folders; flags are atomics
    std::string dataPath, persistentDataPath, temporaryCachePath, streamingAssetsPath;
    std::atomic<RuntimePlatform> platform{RuntimePlatform::LinuxPlayer};
    std::atomic<bool> isEditor{false}, isDebugBuild{true}, isPlaying{true};
    std::atomic<int> targetFrameRate{-1}, sleepTimeout{Application::kSystemSetting};
    std::atomic<bool> quitRequested{false};
    std::atomic<int> exitCode{0};

    // The lock covers the folders only. The flags are stored one after the other, so another
    // thread may see some of them reset before the rest.
    void Defaults() {
        std::lock_guard lock(mutex);
        dataPath = ".";
        streamingAssetsPath = ".";
        // With HOME=/home/user and no XDG_DATA_HOME this gives /home/user/.local/share/kiv-client.
        // The folder is not created here but when it is first read.
        persistentDataPath = EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/kiv-client";
        temporaryCachePath = EnvOr("XDG_CACHE_HOME", Home() + "/.cache") + "/kiv-client";
        platform = RuntimePlatform::LinuxPlayer;
        isEditor = false;
        isDebugBuild = true;
        isPlaying = true;
        targetFrameRate = -1;
        sleepTimeout = Application::kSystemSetting;
        quitRequested = false;
        exitCode = 0;
    }
};

Settings& S() {
    static Settings s;
    // Defaults() runs as part of a static's initialiser, which the language runs once. Threads
    // that arrive together wait for it, so none sees the folders before they are filled.
    static const bool initialised = (s.Defaults(), true);
    (void)initialised;
    return s;
}

// The pointer to member picks the folder. The result is a copy made while the lock is held, so a
// later Write cannot change it under the caller.
std::string Read(std::string Settings::*field) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.*field;
}

void Write(std::string Settings::*field, std::string value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // The folder setters all come through here, so a stored path has no trailing '/' and callers
    // can append "/name".
    s.*field = StripSlash(std::move(value));
}

// Makes the folder if needed and hands the path back. It runs at each read, so a folder deleted
// meanwhile is made again. Read has released the lock by then, so neither the disk work nor the
// logging holds it.
std::string Created(std::string path) {
    std::error_code ec;
    // The error_code forms report file-system failures without throwing. A folder that cannot be
    // made is logged and its path still returned, so the caller's own file access must cope with a
    // missing folder.
    if (!std::filesystem::is_directory(path, ec)) {
        std::filesystem::create_directories(path, ec);
        if (ec) Debug::LogError("Application: cannot create the folder " + path + ": " + ec.message());
    }
    return path;
}

}  // namespace

const char* ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::OSXEditor: return "OSXEditor";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    }
    // Reached by a value outside the enumeration, such as one made by a cast.
    return "LinuxPlayer";
}

RuntimePlatform Application::platform() { return S().platform.load(); }
void Application::SetPlatform(RuntimePlatform platform) { S().platform = platform; }
bool Application::isMobilePlatform() {
    auto p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Application::isEditor() { return S().isEditor.load(); }
void Application::SetIsEditor(bool value) { S().isEditor = value; }
bool Application::isDebugBuild() { return S().isDebugBuild.load(); }
void Application::SetIsDebugBuild(bool value) { S().isDebugBuild = value; }
bool Application::isPlaying() { return S().isPlaying.load(); }
void Application::SetIsPlaying(bool value) { S().isPlaying = value; }

std::string Application::dataPath() { return Read(&Settings::dataPath); }
void Application::SetDataPath(std::string path) { Write(&Settings::dataPath, std::move(path)); }
std::string Application::persistentDataPath() { return Created(Read(&Settings::persistentDataPath)); }
void Application::SetPersistentDataPath(std::string path) { Write(&Settings::persistentDataPath, std::move(path)); }
std::string Application::temporaryCachePath() { return Created(Read(&Settings::temporaryCachePath)); }
void Application::SetTemporaryCachePath(std::string path) { Write(&Settings::temporaryCachePath, std::move(path)); }
std::string Application::streamingAssetsPath() { return Read(&Settings::streamingAssetsPath); }
void Application::SetStreamingAssetsPath(std::string path) { Write(&Settings::streamingAssetsPath, std::move(path)); }

int Application::targetFrameRate() { return S().targetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
int Application::sleepTimeout() { return S().sleepTimeout.load(); }
void Application::SetSleepTimeout(int value) { S().sleepTimeout = value; }

void Application::Quit(int exitCode) {
    auto& s = S();
    // exchange sets the flag and returns its old value in one step, so when two threads ask at
    // once only one goes on to store its code.
    if (s.quitRequested.exchange(true)) return;  // the first request's code counts
    s.exitCode = exitCode;
}
bool Application::quitRequested() { return S().quitRequested.load(); }
int Application::exitCode() { return S().exitCode.load(); }

Application::HandlerId Application::AddLogHandler(LogHandler handler) { return detail::LogHub::Add(std::move(handler)); }
void Application::RemoveLogHandler(HandlerId id) { detail::LogHub::Remove(id); }

namespace {

engine::Event<>& LowMemory() {
    // Made on first use, so handlers can be added during static initialisation whatever the order
    // of the source files.
    static engine::Event<> event;
    return event;
}

}  // namespace

Application::HandlerId Application::AddLowMemoryHandler(LowMemoryHandler handler) {
    return LowMemory().Add(std::move(handler));
}
void Application::RemoveLowMemoryHandler(HandlerId id) { LowMemory().Remove(id); }
void Application::RaiseLowMemory() { LowMemory().Invoke(); }

void Application::Reset() {
    // This also clears a pending quit request and its exit code.
    S().Defaults();
    detail::LogHub::Clear();
    LowMemory().Clear();
}

}  // namespace engine

namespace engine::detail {

// Touches nothing but the quit request, unlike Reset. Quit ignores further calls while the flag is
// set, so without this a request left from an earlier run would end the next one and hide its exit
// code.
void ClearQuitRequest() {
    S().quitRequested = false;
    S().exitCode = 0;
}

}  // namespace engine::detail

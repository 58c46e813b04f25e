// Process-wide application state: platform, build flags, folders, frame-rate settings, the quit
// request and the log-message event. Pause, focus and quit reach components through the player
// (engine::Player::Pause/Focus, OnApplicationQuit).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Debug.h"

namespace engine {

enum class RuntimePlatform {
    LinuxPlayer,
    LinuxEditor,
    WindowsPlayer,
    WindowsEditor,
    OSXPlayer,
    OSXEditor,
    Android,
    IPhonePlayer,
};

// "LinuxPlayer", "Android", "IPhonePlayer", ...
const char* ToString(RuntimePlatform platform);

class Application {
public:
    // LinuxPlayer unless set (tests and the player may pretend to be a phone).
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isMobilePlatform();

    // Editor / development build / playing flags. Defaults: false, true, true.
    static bool isEditor();
    static void SetIsEditor(bool value);
    static bool isDebugBuild();
    static void SetIsDebugBuild(bool value);
    static bool isPlaying();
    static void SetIsPlaying(bool value);

    // Folders, without a trailing '/'. Readable from any thread. Set them from the command line or
    // settings; persistentDataPath and temporaryCachePath are created on first read when missing.
    // Defaults: dataPath and streamingAssetsPath are the current folder; persistentDataPath is
    // $XDG_DATA_HOME/kiv-client (or ~/.local/share/kiv-client), temporaryCachePath is
    // $XDG_CACHE_HOME/kiv-client (or ~/.cache/kiv-client).
    static std::string dataPath();
    static void SetDataPath(std::string path);
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    static std::string temporaryCachePath();
    static void SetTemporaryCachePath(std::string path);
    // The package folder (built-in resources, scene description, packed bundles).
    static std::string streamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);

    // Frames per second the player paces at; -1 (the default) means 60 in real time.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Screen sleep time-out in seconds; kNeverSleep keeps the screen awake.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static int sleepTimeout();
    static void SetSleepTimeout(int value);

    // Asks the player to quit after the current frame.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();

    // Log entries (message, stack trace, type), raised once per entry on the thread that logged.
    // Handlers may run on any thread; adding and removing is safe from any thread, also from
    // inside a handler. A handler that logs does not raise itself again for that entry.
    using LogHandler = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
    using HandlerId = int;
    static HandlerId AddLogHandler(LogHandler handler);
    static void RemoveLogHandler(HandlerId id);

    // The operating system's low-memory warning, on the main thread. Handlers run in the order
    // added; a handler's exception reaches the code that raised the warning.
    using LowMemoryHandler = std::function<void()>;
    static HandlerId AddLowMemoryHandler(LowMemoryHandler handler);
    static void RemoveLowMemoryHandler(HandlerId id);
    // What the phone does when memory runs low (tests and the player raise it).
    static void RaiseLowMemory();

    // Back to the defaults above (between tests): flags, folders, rates and quit request; the log
    // and low-memory handlers are dropped.
    static void Reset();
};

}  // namespace engine

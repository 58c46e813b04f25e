// Stand-ins of the publisher's native cloud libraries "halvane", "ostrel" and "hrobot" (the
// entries of sdk/NativeCloudApi.h), and the test-control API that only tests use.
//
// The client finds an entry by library and name (NativeStandIns::Find), the way it would look a
// symbol up in the real library. Replies reach the client only inside the base layer's frame
// pump (ostrel_target_vantor_update) or inside the entry that the client called, on the calling
// thread; the one exception is a log line that a test asks to come from another thread. Reply
// bytes come from the stand-in's own encoder (StandInWire) or from tests.
//
// Every entry appends a line to the shared call log, except the activity module's frame
// compression ("tessaly", sdk/TessalyNetApi.h), which runs for every frame and keeps no state.
// Records are shown decoded, the game key only as a fixed mask: the stand-in never prints, logs or
// hands out the key.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/NativeCloudApi.h"

namespace sdk {

// One call that reached a native stand-in.
struct NativeCall {
    std::string library;  // "halvane", "ostrel", "hrobot"
    std::string entry;    // "halvane_init"
    std::string detail;   // the arguments, decoded ("GameId=900001 GameKey=********")
};

class NativeStandIns {
public:
    // The stand-in's entry `entry` of `library`, or null when there is none (or a test removed it).
    static void* Find(std::string_view library, std::string_view entry);
    // Every entry name of a library, for tests.
    static std::vector<std::string> Entries(std::string_view library);

    // Test control: the entry can no longer be found until Reset.
    static void Remove(std::string_view library, std::string_view entry);

    // The calls since the last Reset, in order.
    static std::vector<NativeCall> Calls();
    // The calls of one entry.
    static std::vector<NativeCall> Calls(std::string_view entry);
    static void ClearCalls();

    // Back to the first state: every entry present, all three libraries' state and the call log
    // cleared, registered callbacks forgotten.
    static void Reset();

    // For the stand-ins themselves.
    static void Record(std::string library, std::string entry, std::string detail = {});

    // The text that stands for a secret in the call log.
    static constexpr const char* kMask = "********";
};

// "halvane": start-up, logger, plug-in switch, connector factory handle, user info, resource ids,
// quit.
class HalvaneStandIn {
public:
    // What halvane_init answers (0 unless set).
    static void SetInitResult(std::int32_t code);
    // The bytes of the last halvane_init (for tests that compare the record's encoding).
    static std::optional<std::vector<std::uint8_t>> LastInitBytes();
    static std::optional<std::vector<std::uint8_t>> LastUserInfoBytes();
    static bool QuitCalled();

    // The registered log callback and its priority.
    static bool HasLogger();
    static std::int32_t LoggerPriority();
    // Calls the registered log callback on the calling thread / on a thread of its own (joined
    // before this returns). Nothing without a callback.
    static void EmitLog(std::int32_t priority, const std::string& text);
    static void EmitLogFromThread(std::int32_t priority, const std::string& text);

    // Resource ids answered by halvane_utils_get_res_id (unknown names answer 0).
    static void SetResourceId(const std::string& name, const std::string& type, std::int32_t id);

    // The plug-in names that halvane_switchplugin accepts.
    static std::vector<std::string> KnownPlugins();

    static void Reset();
};

// "halvane"'s directory service. Initialize keeps the record and connects; each query answers 0
// and queues its answer, which the next halvane_qdir_update delivers through the registered
// onSendResultBuffer to the object that the client announced as "Halvane.Qdir": the error code 0
// and the encoded answer, or an error code and no bytes.
class QdirStandIn {
public:
    // The tree that "OnQueryTreeProc" carries (a small hand-made fixture unless set): a root
    // category 1 with two leaves.
    static void SetTreeAnswer(std::vector<std::uint8_t> bytes);
    static std::vector<std::uint8_t> TreeAnswer();
    // The fixture's bytes: categories and leaves of the tree "7" that scripts query.
    static std::vector<std::uint8_t> FixtureTree();
    // Every query answers with this error code and no bytes (0: answer normally).
    static void SetErrorAnswer(std::int32_t code);
    // Queries are taken (answer 0) and never answered.
    static void SetNeverAnswer(bool never);

    static bool Connected();
    // The bytes of the last halvane_qdir_initialize.
    static std::optional<std::vector<std::uint8_t>> LastInitBytes();
    // How often halvane_qdir_update ran (it is not in the call log).
    static int UpdateCount();
    // Answers queued for the next halvane_qdir_update.
    static int PendingAnswers();

    static void Reset();
};

// "ostrel": the object registry, the eight object callbacks, UI update, the frame pump and the
// network state.
class OstrelStandIn {
public:
    // The callback registrations in the order they arrived ("setDrovelSendMessageCallback", ...).
    static std::vector<std::string> Registrations();
    // Objects the client announced: id -> class name.
    static std::map<std::uint64_t, std::string> PlatformObjects();
    static bool UiUpdateEnabled();
    static int PumpCount();

    // Replies queued for the next frame pump, delivered through the registered callbacks in the
    // order queued. A reply whose callback is not registered is dropped.
    static void QueueSendMessage(std::uint64_t id, std::string function, std::string text);
    static void QueueSendStruct(std::uint64_t id, std::string function, void* pointer);
    static void QueueSendResult(std::uint64_t id, std::string function, std::int32_t result);
    static void QueueSendResultStruct(std::uint64_t id, std::string function, std::vector<std::uint8_t> result);
    static void QueueSendBuffer(std::uint64_t id, std::string function, std::vector<std::uint8_t> bytes);
    static void QueueSendResultBuffer(std::uint64_t id, std::string function, std::int32_t result,
                                      std::vector<std::uint8_t> bytes);
    static void QueueSendResultStructBuffer(std::uint64_t id, std::string function, std::vector<std::uint8_t> result,
                                            std::vector<std::uint8_t> bytes);
    static void QueueSendVoidMethod(std::uint64_t id, std::int32_t methodId);
    // A reply of any kind, for the other stand-ins ("halvane" answers through the same pump).
    static void Queue(std::function<void()> reply);
    // A named callback with a null function name, for tests of the client's guard.
    static void QueueSendMessageWithoutName(std::uint64_t id, std::string text);

    // Changes the network state (WiFi, 2, at first) and queues the change notice for the pump.
    static void SetNetworkState(std::int32_t state);

    // The registered callbacks, for stand-ins that answer inside their own entry.
    static DrovelSendResultBufferCallback SendResultBuffer();

    static void Reset();
};

// "hrobot": the test robot's view. Show opens it and reports the show notice, then the view's URL;
// Close reports the close notice. Both answer inside the call.
class HRobotStandIn {
public:
    // The URL that the view reports: the text set here followed by the Show parameter.
    static void SetUrlBase(std::string base);
    static std::string UrlBase();
    static bool Showing();
    static void Reset();
};

}  // namespace sdk

// The voice callback types of the object layer and how its objects raise them.
//
// Every callback type is a delegate type that scripts can build from a function; the objects'
// events are delegates of these types, changed by add and remove (equal entries: the same script
// function and table, or copies of one C++ delegate). The library calls the layer's static C
// callbacks from inside ZavSDK_Poll; those raise the events synchronously, and a handler that
// fails is logged and ends neither that raise's caller nor the poll.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "bindings/DelegateCatalogue.h"
#include "core/CLogger.h"

namespace QuorrelMobileGaming {

using ZavCallback = Delegates::QuorrelMobileGaming_ZavCallback;
using ZavEnterRoomComplete = Delegates::QuorrelMobileGaming_ZavEnterRoomComplete;
using ZavExitRoomComplete = Delegates::QuorrelMobileGaming_ZavExitRoomComplete;
using ZavRoomDisconnect = Delegates::QuorrelMobileGaming_ZavRoomDisconnect;
using ZavEndpointsUpdateInfo = Delegates::QuorrelMobileGaming_ZavEndpointsUpdateInfo;
using ZavOnRoomTypeChangedEvent = Delegates::QuorrelMobileGaming_ZavOnRoomTypeChangedEvent;
using ZavOnDeviceStateChangedEvent = Delegates::QuorrelMobileGaming_ZavOnDeviceStateChangedEvent;
using ZavAudioReadyCallback = Delegates::QuorrelMobileGaming_ZavAudioReadyCallback;
using ZavAudioCallback = Delegates::QuorrelMobileGaming_ZavAudioCallback;
using ZavAudioRouteChangeCallback = Delegates::QuorrelMobileGaming_ZavAudioRouteChangeCallback;
using ZavAccompanyFileCompleteHandler = Delegates::QuorrelMobileGaming_ZavAccompanyFileCompleteHandler;
// The voice messages' completions.
using ZavRecordFileCompleteCallback = Delegates::QuorrelMobileGaming_ZavRecordFileCompleteCallback;
using ZavUploadFileCompleteCallback = Delegates::QuorrelMobileGaming_ZavUploadFileCompleteCallback;
using ZavDownloadFileCompleteCallback = Delegates::QuorrelMobileGaming_ZavDownloadFileCompleteCallback;
using ZavPlayFileCompleteCallback = Delegates::QuorrelMobileGaming_ZavPlayFileCompleteCallback;
using ZavSpeechToTextCallback = Delegates::QuorrelMobileGaming_ZavSpeechToTextCallback;
using ZavStreamingRecognitionCallback = Delegates::QuorrelMobileGaming_ZavStreamingRecognitionCallback;

namespace detail {

// A C string from the library as a callback argument: null stays null (nil for scripts), an empty
// one is "".
inline std::string_view Str(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The event's current delegate as text: its type's name, "" when nobody subscribed.
template <class D>
std::string DelegateText(const D& event) {
    return event ? D::StaticType().FullName() : std::string();
}

// Raises `event` when it has subscribers. A copy runs, since a handler may change the event.
template <class D, class... A>
void Raise(const D& event, std::string_view eventName, const A&... args) {
    if (!event) return;
    const D handlers = event;
    try {
        handlers(args...);
    } catch (const std::exception& e) {
        Framework::CLogger::LogError("voice: a handler of " + std::string(eventName) + " failed: " + e.what());
    } catch (...) {
        Framework::CLogger::LogError("voice: a handler of " + std::string(eventName) + " failed");
    }
}

}  // namespace detail

}  // namespace QuorrelMobileGaming

// The add and remove operations of an event: declared on an interface, defined by the class that
// holds the event as a member of the same name.
#define KIV_ZAV_EVENT_SLOTS(Type, Name)                   \
    virtual void Add##Name(const Type& handler) = 0;      \
    virtual void Remove##Name(const Type& handler) = 0;
#define KIV_ZAV_EVENT_OPS(Type, Name)                                        \
    void Add##Name(const Type& handler) override { Name += handler; }        \
    void Remove##Name(const Type& handler) override { Name -= handler; }

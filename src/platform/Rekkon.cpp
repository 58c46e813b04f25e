/*
 * Connects the game with the Rekkon SDK on Android. Outgoing calls go through Rekkon to a
 * RekkonAndroid object made on first use. Answers arrive as text messages: RekkonVantorNotify
 * finds the handler by method name, parses the text and calls the matching static function of
 * Rekkon, which broadcasts a typed event through EventRouter. RekkonHelper puts the game's
 * callbacks into that router, so for each event its setter and the broadcast have to agree on both
 * the event id and the callback type.
 */
#include "platform/Rekkon.h"

#include <charconv>
#include <stdexcept>

#include "core/CLogger.h"
#include "engine/Debug.h"
#include "platform/RekkonAndroid.h"

using RekkonAPI::EventID;
using RekkonAPI::EventRouter;

namespace {

std::string SDKConfigName(RekkonAPI::SDKConfig config) {
    switch (config) {
        case RekkonAPI::SDKConfig::None: return "None";
        case RekkonAPI::SDKConfig::EnableTLXMiniAppShare: return "EnableTLXMiniAppShare";
    }
    // A value without a name falls out of the switch and is shown as its number, so the log still
    // tells what was passed.
    return std::to_string(static_cast<int>(config));
}

// A plain decimal number: an optional sign and digits, nothing else; none for null, other text
// or a value out of range.
template <class N>
std::optional<N> ParseDecimal(const RekkonText& text) {
    if (!text || text->empty()) return std::nullopt;
    const char* first = text->data();
    const char* last = first + text->size();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand:
    // "+12" gives 12.
    if (*first == '+') ++first;
    N value{};
    const auto [end, ec] = std::from_chars(first, last, value);
    // Each test stops a different input. The error code catches "abc" and, for a 32-bit int,
    // "3000000000"; the end pointer catches "12ab", where parsing stops at the "a". Leading blanks
    // fail too, since from_chars does not skip them.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

void NotifyLine(const std::string& method, const std::string& text) {
    engine::Debug::Log("RekkonVantorNotify:" + method + ": " + text);
}

}  // namespace

// --- Rekkon -----------------------------------------------------------------------------------

RekkonInterface& Rekkon::getRekkonAPI() {
    // The object is initialised right after it is made, before anyone gets the reference. That
    // reference stays good until ResetForTesting destroys the object.
    if (!rekkonAPI) {
        rekkonAPI = std::make_unique<RekkonAndroid>();
        rekkonAPI->InitRekkon();
    }
    return *rekkonAPI;
}

void Rekkon::Init() {
    RekkonAPI::Singleton<Rekkon>::Init();
    getRekkonAPI().InitRekkon();
}

void Rekkon::ConfigSDK(RekkonAPI::SDKConfig config) {
    const int number = static_cast<int>(config);
    // Name and number are both logged; a value n without a name appears as n(n).
    engine::Debug::Log("Rekkon:ConfigSDK ：" + SDKConfigName(config) + "(" + std::to_string(number) + ")");
    getRekkonAPI().ConfigSDK(number);
}

void Rekkon::OnCheckSDKFeature(int features) {
    engine::Debug::Log("OnCheckSDKFeature: " + std::to_string(features));
    // The cast does not check that the number is a named feature, so callbacks have to cope with
    // others. The callback type is spelled out because it must be the one RekkonHelper registers
    // for this event.
    EventRouter::instance().BroadCastEvent<RekkonHelper::FeatureCallback>(
        EventID::REKKON_SDK_FEATURE_CHECK_RESULT, static_cast<RekkonAPI::SDKFeature>(features));
}

void Rekkon::OnFinishCheckSDKPremission(bool granted) {
    engine::Debug::Log(std::string("OnFinishCheckSDKPremission: ") + (granted ? "YES" : "NO"));
    EventRouter::instance().BroadCastEvent<RekkonHelper::FlagCallback>(EventID::REKKON_SDK_PERMISSION_CHECK_RESULT,
                                                                       granted);
}

void Rekkon::OnStartMomentsRecording(int status) {
    // Nothing is logged here, as the message handler has already logged the raw text.
    EventRouter::instance().BroadCastEvent<RekkonHelper::StatusCallback>(
        EventID::REKKON_STARTRECORDING_RESULT, static_cast<RekkonAPI::RecordingStartStatus>(status));
}

void Rekkon::OnStopMomentsRecording(std::int64_t duration) {
    // A duration of -1 means that the message came without text, so callbacks should not treat it
    // as a length.
    EventRouter::instance().BroadCastEvent<RekkonHelper::DurationCallback>(EventID::REKKON_STOPRECORDING_RESULT,
                                                                           duration);
}

void Rekkon::OnStartJudgementRecording(int status) {
    // Shares its callback type with the moments recording; only the event id keeps the two answers
    // apart.
    EventRouter::instance().BroadCastEvent<RekkonHelper::StatusCallback>(
        EventID::REKKON_START_JUDGEMENT_RECORDING_RESULT, static_cast<RekkonAPI::RecordingStartStatus>(status));
}

void Rekkon::OnClosedJudgementRecording(const RekkonText& json) {
    engine::Debug::Log("Rekkon:OnClosedJudgementRecording is called ：" + json.value_or(""));
    // Missing text reaches the callbacks as an empty view. Otherwise the view points into the
    // caller's string, so a callback that wants the text after it returns has to copy it.
    EventRouter::instance().BroadCastEvent<RekkonHelper::TextCallback>(
        EventID::REKKON_SDK_CLOSED_JUDGEMENT_NOTIFICATION, json ? std::string_view(*json) : std::string_view());
}

void Rekkon::OnShowVideoPlayer(int value) {
    engine::Debug::Log("OnShowVideoPlayer: " + std::to_string(value));
    EventRouter::instance().BroadCastEvent<RekkonHelper::NumberCallback>(EventID::REKKON_SHOW_VIDEO_PLAYER_NOTIFICATION,
                                                                         value);
}

void Rekkon::OnVideoShareNotify(int shareType) {
    engine::Debug::Log("Rekkon:OnVideoShareNotify is called ：" + std::to_string(shareType));
    EventRouter::instance().BroadCastEvent<RekkonHelper::ShareCallback>(
        EventID::REKKON_VIDEO_SHARE_NOTIFICATION, static_cast<RekkonAPI::VideoShareType>(shareType));
}

// Drops the static state on both sides of the events. Router and helper go together: a helper that
// survived would still list callbacks which the new router does not know.
void Rekkon::ResetForTesting() {
    rekkonAPI.reset();
    s_instance.reset();
    EventRouter::s_instance.reset();
    RekkonAndroid::RekkonSDKAndroidObj.Reset();
    RekkonAndroidProxy::ResetForTesting();
    RekkonHelper::ResetForTesting();
}

// --- RekkonHelper -----------------------------------------------------------------------------

RekkonHelper::RekkonHelper()
    : onRekkonSDKFeatureCheckResult([](RekkonAPI::SDKFeature) {}),
      onRekkonStartRecordingResult([](RekkonAPI::RecordingStartStatus) {}),
      onRekkonStopRecordingResult([](std::int64_t) {}),
      onRekkonStartJudgementRecordingResult([](RekkonAPI::RecordingStartStatus) {}),
      onRekkonSDKPermissionCheckResult([](bool) {}),
      onRekkonSDKClosedJudgementNotification([](std::string_view) {}),
      onRekkonSDKForceStopJudgementNotification([](std::string_view) {}),
      onRekkonShowVideoPlayerNotification([](int) {}),
      onRekkonVideoShareNotification([](RekkonAPI::VideoShareType) {}) {}

std::shared_ptr<RekkonHelper> RekkonHelper::Instance() {
    if (!instance_) instance_ = std::make_shared<RekkonHelper>();
    // Returned by value, so a caller that keeps the pointer keeps its helper alive even after
    // ResetForTesting, while later calls get a new one.
    return instance_;
}

void RekkonHelper::ResetForTesting() { instance_.reset(); }

namespace {

// Stores the callback and makes it the whole chain of its event; none takes the old callback
// out of the event (what was added there besides stays).
template <class D>
void Assign(D& field, const D& value, const std::string& id) {
    EventRouter& router = EventRouter::instance();
    if (value) {
        router.SetEventHandler(id, value);
    } else {
        // The old callback is identified by what the field still holds, which is why the field is
        // overwritten only after this step.
        router.RemoveEventHandler(id, field);
    }
    // After a none the field is empty, not the do-nothing function the constructor gave it, so
    // code that calls it directly has to test it first.
    field = value;
}

}  // namespace

// The setters differ only in field, type and event id. Assigning to the field itself would store
// the callback without telling the router, and no event would reach it.
void RekkonHelper::SetOnRekkonSDKFeatureCheckResult(const FeatureCallback& value) {
    Assign(onRekkonSDKFeatureCheckResult, value, EventID::REKKON_SDK_FEATURE_CHECK_RESULT);
}
void RekkonHelper::SetOnRekkonStartRecordingResult(const StatusCallback& value) {
    Assign(onRekkonStartRecordingResult, value, EventID::REKKON_STARTRECORDING_RESULT);
}
void RekkonHelper::SetOnRekkonStopRecordingResult(const DurationCallback& value) {
    Assign(onRekkonStopRecordingResult, value, EventID::REKKON_STOPRECORDING_RESULT);
}
// The type is the same as for SetOnRekkonStartRecordingResult, so the compiler would not notice if
// the two event ids were mixed up.
void RekkonHelper::SetOnRekkonStartJudgementRecordingResult(const StatusCallback& value) {
    Assign(onRekkonStartJudgementRecordingResult, value, EventID::REKKON_START_JUDGEMENT_RECORDING_RESULT);
}
void RekkonHelper::SetOnRekkonSDKPermissionCheckResult(const FlagCallback& value) {
    Assign(onRekkonSDKPermissionCheckResult, value, EventID::REKKON_SDK_PERMISSION_CHECK_RESULT);
}
void RekkonHelper::SetOnRekkonSDKClosedJudgementNotification(const TextCallback& value) {
    Assign(onRekkonSDKClosedJudgementNotification, value, EventID::REKKON_SDK_CLOSED_JUDGEMENT_NOTIFICATION);
}
void RekkonHelper::SetOnRekkonSDKForceStopJudgementNotification(const TextCallback& value) {
    Assign(onRekkonSDKForceStopJudgementNotification, value, EventID::REKKON_SDK_FORCESTOP_JUDGEMENT_NOTIFICATION);
}
void RekkonHelper::SetOnRekkonShowVideoPlayerNotification(const NumberCallback& value) {
    Assign(onRekkonShowVideoPlayerNotification, value, EventID::REKKON_SHOW_VIDEO_PLAYER_NOTIFICATION);
}
void RekkonHelper::SetOnRekkonVideoShareNotification(const ShareCallback& value) {
    Assign(onRekkonVideoShareNotification, value, EventID::REKKON_VIDEO_SHARE_NOTIFICATION);
}

// --- RekkonVantorNotify -----------------------------------------------------------------------

RekkonVantorNotify::RekkonVantorNotify() {
    // Ties a message name to a member function. The inner function copies the handler pointer,
    // because the parameters of this helper are gone when a message arrives, and it keeps this, so
    // the object has to outlive its registrations.
    auto on = [this](const char* method, void (RekkonVantorNotify::*handler)(const RekkonText&)) {
        // The string is converted to a RekkonText that holds a value, so a message registered here
        // arrives as text, possibly empty, and not as null. The null branches below serve direct
        // calls.
        RegisterMessage(method, [this, handler](const std::string& text) { (this->*handler)(text); });
    };
    // The names are matched as text against those of the sender, so their mixed capitals and their
    // spelling have to stay as they are.
    on("OnCheckSupportedSDKFeatureCompletion", &RekkonVantorNotify::OnCheckSupportedSDKFeatureCompletion);
    on("OnFinishCheckSDKPremission", &RekkonVantorNotify::OnFinishCheckSDKPremission);
    on("onStartMomentRecordingStatus", &RekkonVantorNotify::onStartMomentRecordingStatus);
    on("StopMomentRecordingDuration", &RekkonVantorNotify::StopMomentRecordingDuration);
    on("onStartJudgementRecordingStatus", &RekkonVantorNotify::onStartJudgementRecordingStatus);
    on("ClosedJudgementRecording", &RekkonVantorNotify::ClosedJudgementRecording);
    on("OnShowVideoPlayer", &RekkonVantorNotify::OnShowVideoPlayer);
    on("OnVideoShareNotify", &RekkonVantorNotify::OnVideoShareNotify);
}

void RekkonVantorNotify::OnCheckSupportedSDKFeatureCompletion(const RekkonText& text) {
    NotifyLine("OnCheckSupportedSDKFeatureCompletion", text.value_or(""));
    // Null or unreadable text is passed on as 0, which callbacks cannot tell from a real 0.
    Rekkon::OnCheckSDKFeature(ParseDecimal<int>(text).value_or(0));
}

void RekkonVantorNotify::OnFinishCheckSDKPremission(const RekkonText& text) {
    NotifyLine("OnFinishCheckSDKPremission", text.value_or(""));
    // Only the exact text "true" grants; null, "True" and "1" all count as a refusal.
    Rekkon::OnFinishCheckSDKPremission(text && *text == "true");
}

void RekkonVantorNotify::onStartMomentRecordingStatus(const RekkonText& text) {
    NotifyLine("onStartMomentRecordingStatus", text.value_or(""));
    Rekkon::OnStartMomentsRecording(ParseDecimal<int>(text).value_or(0));
}

void RekkonVantorNotify::StopMomentRecordingDuration(const RekkonText& text) {
    NotifyLine("StopMomentRecordingDuration", text.value_or(""));
    // Null text and bad text are treated differently: null is broadcast as -1, while text that
    // does not parse ends the method with an error and no event. So "1500" gives 1500, and "12.5"
    // or an empty string gives nothing.
    std::int64_t duration = -1;
    if (text) {
        const std::optional<std::int64_t> parsed = ParseDecimal<std::int64_t>(text);
        if (!parsed) {
            Framework::CLogger::LogError("RekkonVantorNotify:StopMomentRecordingDuration: the duration \"" + *text +
                                         "\" is not a whole number; the answer is dropped");
            return;
        }
        duration = *parsed;
    }
    Rekkon::OnStopMomentsRecording(duration);
}

void RekkonVantorNotify::onStartJudgementRecordingStatus(const RekkonText& text) {
    NotifyLine("onStartJudgementRecordingStatus", text.value_or(""));
    Rekkon::OnStartJudgementRecording(ParseDecimal<int>(text).value_or(0));
}

void RekkonVantorNotify::ClosedJudgementRecording(const RekkonText& text) {
    engine::Debug::Log("RekkonVantorNotify:ClosedJudgementRecording is called ：" + text.value_or(""));
    // The text goes on unparsed, and null stays null until Rekkon turns it into an empty view.
    Rekkon::OnClosedJudgementRecording(text);
}

void RekkonVantorNotify::OnShowVideoPlayer(const RekkonText& text) {
    // Falls back to -1 instead of the 0 used by the status handlers, so a missing number stays
    // distinct from a real 0. The log line shows the parsed value, not the raw text.
    const int value = ParseDecimal<int>(text).value_or(-1);
    engine::Debug::Log("RekkonVantorNotify:OnShowVideoPlayer is called ：" + std::to_string(value));
    Rekkon::OnShowVideoPlayer(value);
}

void RekkonVantorNotify::OnVideoShareNotify(const RekkonText& text) {
    // Here unreadable text becomes 0 and is broadcast as the share type with that number.
    const int value = ParseDecimal<int>(text).value_or(0);
    engine::Debug::Log("RekkonVantorNotify:OnVideoShareNotify is called ：" + std::to_string(value));
    Rekkon::OnVideoShareNotify(value);
}

/*
 * Turns each recorder operation into a named static Java call, converting its arguments first.
 * Operations that hand over the activity pass through WithActivity; the others go straight to
 * RekkonAndroidProxy::CallStatic. The CallStatic overloads meet in Invoke, which obtains the
 * assistant class, makes the call and then runs the optional callback. The class and the activity
 * are static, looked up on demand and kept once found, while a failed look-up is tried again at
 * the next call. InitRekkon has to run before the SDK's answers can be received, since it creates
 * the object they are addressed to.
 */
#include "platform/RekkonAndroid.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/Diagnostics.h"

namespace {

// No text becomes a null argument, while an empty text is still sent as a string, so the two stay
// distinct.
sdk::JavaArg Text(const RekkonText& s) {
    if (s) return *s;
    return nullptr;
}

template <class T>
sdk::JavaArg Array(const std::optional<std::vector<T>>& a) {
    if (a) return *a;
    return nullptr;
}

// The SDK's y grows downwards.
float TurnOver(float y) { return 1.0f - y; }

// Converts one part of the answer; the whole answer is passed along just to be quoted in the
// error. from_chars ignores the locale, so the decimal point is read the same whatever language
// the phone is set to.
float ParseCoordinate(const std::string& answer, const std::string& part) {
    float value = 0;
    const char* first = part.data();
    const char* last = first + part.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The part has to be one number from end to end. from_chars stops at the first character it
    // cannot use, so "0.5px" leaves end before last and is rejected; " 0.5" fails too, because
    // leading blanks are not skipped.
    if (part.empty() || ec != std::errc() || end != last) {
        throw std::invalid_argument("the recorder position \"" + answer + "\" from the recording SDK is not \"x,y\"");
    }
    return value;
}

}  // namespace

// --- time stamps and dictionaries ---------------------------------------------------------------

RekkonAndroid::TimeStampWrapper::TimeStampWrapper(const RekkonTimeStamps& list) {
    // Leaving here keeps all four arrays none, which Array later sends as nulls rather than as
    // arrays of length zero.
    if (!list || list->empty()) return;
    startTimeArray.emplace();
    endTimeArray.emplace();
    titleArray.emplace();
    priorityArray.emplace();
    // Each stamp adds one element to each array, so index i means the same stamp in all four.
    // Stamps (10, 20, "a") and (30, 40, "b") give starts {10, 30}, ends {20, 40} and titles {"a",
    // "b"}.
    for (const RekkonAPI::TimeStamp& t : *list) {
        startTimeArray->push_back(t.startTime);
        endTimeArray->push_back(t.endTime);
        titleArray->push_back(t.title);
        priorityArray->push_back(static_cast<std::int32_t>(t.priority));
    }
}

RekkonText RekkonAndroid::PackDictionary(const RekkonExtraInfo& dictionary) {
    if (!dictionary) return std::nullopt;
    std::string packed;
    for (const auto& [key, value] : *dictionary) packed += key + "'" + value + "^";
    // Each pair was closed with "^", so the last one is surplus. Pairs a=1 and b=2 build
    // "a'1^b'2^"; rfind gives 7 and erasing from there leaves "a'1^b'2". An empty dictionary has
    // no "^" and stays "".
    const std::size_t last = packed.rfind('^');
    if (last != std::string::npos && last >= 1) packed.erase(last);
    return packed;
}

// --- the bridge ---------------------------------------------------------------------------------

RekkonAndroid::RekkonAndroid() {
    engine::Debug::Log("RekkonAndroid is create! ");
    WithActivity([](const sdk::JavaObject& activity) {
        RekkonAndroidProxy::CallStatic("initialized", {activity, "Vantor3D_" + engine::EngineVersion()});
    });
}

// Runs call before returning, so a lambda passed in may capture its caller's parameters by
// reference. The activity is asked for anew each time, so calls start to get through once one is
// found.
void RekkonAndroid::WithActivity(const std::function<void(const sdk::JavaObject&)>& call) {
    if (const std::optional<sdk::JavaObject> activity = RekkonAndroidProxy::getActivityContext()) call(*activity);
}

void RekkonAndroid::InitRekkon() {
    // The handle is static, so a second bridge finds the existing object and does not add another
    // receiver.
    if (RekkonSDKAndroidObj) return;
    // The SDK addresses its messages to this name and calls the component's methods by name, so
    // renaming either side cuts off the answers.
    engine::SceneObject* notify = engine::SceneObject::Create("RekkonVantorNotify");
    engine::SceneObject::DontDestroyOnLoad(notify);
    notify->AddComponent<RekkonVantorNotify>();
    RekkonSDKAndroidObj = engine::Ref<engine::SceneObject>(notify);
    engine::Debug::Log("RekkonVantorNotify is create! ");
}

void RekkonAndroid::CheckSDKFeature() {
    // The one call whose failure still answers: a failed check reports no features.
    try {
        // Inside the try, so that a failure to create the notify object is answered like a failure
        // of the Java call.
        InitRekkon();
        WithActivity([](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("checkSDKFeature", {activity}); });
    } catch (const std::exception& e) {
        engine::Debug::Log(std::string("GameRecorder call Exception ") + e.what());
        Rekkon::OnCheckSDKFeature(0);
    } catch (...) {
        engine::Debug::Log("GameRecorder call Exception ");
        Rekkon::OnCheckSDKFeature(0);
    }
}

std::int64_t RekkonAndroid::getSystemCurrentTimeMillis() {
    // The type of the default value picks the CallStatic overload and with it the Java return
    // type. A plain 0 would be ambiguous between the bool and the 64-bit one.
    return RekkonAndroidProxy::CallStatic("getSystemCurrentTimeMillis", {}, std::int64_t{0});
}

void RekkonAndroid::CheckSDKPermission() {
    WithActivity([](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("checkSDKPermission", {activity}); });
}

bool RekkonAndroid::isShowed() { return RekkonAndroidProxy::CallStatic("isShowed", {}, false); }
bool RekkonAndroid::isRecording() { return RekkonAndroidProxy::CallStatic("isRecording", {}, false); }

void RekkonAndroid::StartRecorder() {
    WithActivity([](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("startRecorder", {activity}); });
}

void RekkonAndroid::StopRecorder() {
    WithActivity([](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("stopRecorder", {activity}); });
}

// Turning y over here mirrors currentRecorderPosition: 0.25 is sent as 0.75 and comes back as
// 0.25.
void RekkonAndroid::SetCurrentRecorderPosition(float x, float y) {
    RekkonAndroidProxy::CallStatic("setCurrentRecorderPosition", {x, TurnOver(y)});
}

engine::Vector2 RekkonAndroid::currentRecorderPosition() {
    const RekkonText answer = RekkonAndroidProxy::CallStatic("currentRecorderPositionStr", {}, RekkonText{});
    // No answer, which is also what a missing assistant class gives, yields the origin as it is,
    // without turning y over.
    if (!answer) return {0, 0};
    const std::size_t comma = answer->find(',');
    if (comma == std::string::npos) {
        throw std::invalid_argument("the recorder position \"" + *answer + "\" from the recording SDK is not \"x,y\"");
    }
    // A second comma ends y, and what follows is ignored. In "0.25,0.75,9" the commas are at 4 and
    // 9, so y takes 9 - 4 - 1 = 4 characters, "0.75", and is returned as 0.25. Without a second
    // comma, y runs to the end.
    const std::size_t end = answer->find(',', comma + 1);
    const float x = ParseCoordinate(*answer, answer->substr(0, comma));
    const float y = ParseCoordinate(*answer, answer->substr(comma + 1, end == std::string::npos ? end : end - comma - 1));
    return {x, TurnOver(y)};
}

void RekkonAndroid::LockRecorderPosition() { RekkonAndroidProxy::CallStatic("lockRecorderPosition"); }
void RekkonAndroid::UnLockRecorderPosition() { RekkonAndroidProxy::CallStatic("unLockRecorderPosition"); }

void RekkonAndroid::ShowVideoListDialog() {
    WithActivity([](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("showVideoListDialog", {activity}); });
}

void RekkonAndroid::CloseVideoListDialog() { RekkonAndroidProxy::CallStatic("closeVideoListDialog"); }

void RekkonAndroid::SetVideoQuality(RekkonAPI::VideoQuality quality) {
    WithActivity([quality](const sdk::JavaObject& activity) {
        RekkonAndroidProxy::CallStatic("setVideoQuality", {activity, static_cast<std::int32_t>(quality)});
    });
}

// Both bounds count as on the screen: 0 becomes 1 and 1 becomes 0, while -1 is sent as -1.
void RekkonAndroid::SetDefaultUploadShareDialogPosition(float x, float y) {
    // Only a position on the screen is turned over; other values pass as they are.
    const float sdkY = y >= 0.0f && y <= 1.0f ? TurnOver(y) : y;
    RekkonAndroidProxy::CallStatic("setDefaultUploadShareDialogPosition", {x, sdkY});
}

void RekkonAndroid::StartMomentsRecording() {
    WithActivity(
        [](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("startMomentsRecording", {activity}); });
}

void RekkonAndroid::EndMomentsRecording() { RekkonAndroidProxy::CallStatic("endMomentsRecording"); }

// The arguments are positional and their order differs from the wrapper's fields: titles and
// priorities come before the times.
void RekkonAndroid::GenerateMomentsVideo(const RekkonTimeStamps& timeStampList, const RekkonText& title,
                                         const RekkonExtraInfo& extraInfo) {
    const TimeStampWrapper w(timeStampList);
    RekkonAndroidProxy::CallStatic("generateMomentsVideo",
                                   {Array(w.titleArray), Array(w.priorityArray), Array(w.startTimeArray),
                                    Array(w.endTimeArray), Text(title), Text(PackDictionary(extraInfo))});
}

// Uses the same Java method name as the single-list form, told apart by eight arguments instead of
// six. The large list contributes its start and end times.
void RekkonAndroid::GenerateMomentsVideo(const RekkonTimeStamps& shortVideosTimeStampList,
                                         const RekkonTimeStamps& largeVideosTimeStampList, const RekkonText& title,
                                         const RekkonExtraInfo& extraInfo) {
    const TimeStampWrapper s(shortVideosTimeStampList);
    const TimeStampWrapper l(largeVideosTimeStampList);
    RekkonAndroidProxy::CallStatic(
        "generateMomentsVideo", {Array(s.titleArray), Array(s.priorityArray), Array(s.startTimeArray),
                                 Array(s.endTimeArray), Array(l.startTimeArray), Array(l.endTimeArray), Text(title),
                                 Text(PackDictionary(extraInfo))});
}

bool RekkonAndroid::isRecordingMoments() { return RekkonAndroidProxy::CallStatic("isRecordingMoments", {}, false); }

void RekkonAndroid::StartJudgementRecording() {
    WithActivity(
        [](const sdk::JavaObject& activity) { RekkonAndroidProxy::CallStatic("startJudgementRecording", {activity}); });
}

void RekkonAndroid::StopJudgementRecording(const RekkonText& userName, const RekkonExtraInfo& extraInfo) {
    RekkonAndroidProxy::CallStatic("stopJudgementRecording", {Text(userName), Text(PackDictionary(extraInfo))});
}

// The Java method has the two words in the other order, so its name cannot be derived from this
// one.
bool RekkonAndroid::isJudgementRecording() { return RekkonAndroidProxy::CallStatic("isRecordingJudgement", {}, false); }

void RekkonAndroid::ConfigSDK(int config) { RekkonAndroidProxy::CallStatic("configSDK", {std::int32_t{config}}); }

void RekkonAndroid::RefreshMirelleTicket(const RekkonText& appId, const RekkonText& openId,
                                         RekkonAPI::LoginPlatform platform, const RekkonText& accessToken) {
    WithActivity([&](const sdk::JavaObject& activity) {
        RekkonAndroidProxy::CallStatic("refreshMirelleTicket", {activity, Text(appId), Text(openId),
                                                                static_cast<std::int32_t>(platform), Text(accessToken)});
    });
}

void RekkonAndroid::CloseGenerateMomentsVideoDialog() { RekkonAndroidProxy::CallStatic("closeGenerateMomentsVideoDialog"); }

// --- the proxy ----------------------------------------------------------------------------------

void RekkonAndroidProxy::Log(const std::string& text) { engine::Debug::Log("Rekkon:" + text); }

// The returned pointer refers to the static handle and stays valid until ResetForTesting. The
// method name serves the log line alone.
const sdk::JavaClass* RekkonAndroidProxy::AssistantClass(const std::string& methodName) {
    if (!assistantClass_) {
        try {
            assistantClass_.emplace(kAssistantClass);
        } catch (const sdk::JavaException&) {
            // A throwing emplace leaves the handle empty, so the next call tries the look-up
            // again. Exceptions of other types pass to the caller.
            Log("RekkonSDK: Unable to find RekkonSDK java class.");
        }
    }
    if (!assistantClass_) {
        Log("the recording SDK's class is missing, " + methodName + " is skipped");
        return nullptr;
    }
    return &*assistantClass_;
}

// Common path of the CallStatic overloads; call does the typed Java call. The default stands in
// for a missing class, not for a failed call, whose exception leaves from here.
template <class R, class Call>
R RekkonAndroidProxy::Invoke(const std::string& methodName, R defaultParam, const CallStaticBackDelegate& callback,
                             Call call) {
    Log(methodName + " isCalled");
    const sdk::JavaClass* c = AssistantClass(methodName);
    if (c == nullptr) return defaultParam;
    R result = call(*c);
    // Reached after a completed call, so a missing class or a Java exception means the callback
    // does not run.
    CallStaticBack(callback);
    return result;
}

void RekkonAndroidProxy::CallStatic(const std::string& methodName, const sdk::JavaArgs& args,
                                    const CallStaticBackDelegate& callback) {
    // Invoke has to return a value, so the void form passes and drops a dummy 0.
    Invoke(methodName, 0, callback, [&](const sdk::JavaClass& c) {
        c.CallStaticVoid(methodName, args);
        return 0;
    });
}

bool RekkonAndroidProxy::CallStatic(const std::string& methodName, const sdk::JavaArgs& args, bool defaultParam,
                                    const CallStaticBackDelegate& callback) {
    return Invoke(methodName, defaultParam, callback,
                  [&](const sdk::JavaClass& c) { return c.CallStaticBool(methodName, args); });
}

std::int64_t RekkonAndroidProxy::CallStatic(const std::string& methodName, const sdk::JavaArgs& args,
                                            std::int64_t defaultParam, const CallStaticBackDelegate& callback) {
    return Invoke(methodName, defaultParam, callback,
                  [&](const sdk::JavaClass& c) { return c.CallStaticLong(methodName, args); });
}

RekkonText RekkonAndroidProxy::CallStatic(const std::string& methodName, const sdk::JavaArgs& args,
                                          RekkonText defaultParam, const CallStaticBackDelegate& callback) {
    return Invoke(methodName, std::move(defaultParam), callback,
                  [&](const sdk::JavaClass& c) { return c.CallStaticString(methodName, args); });
}

std::optional<sdk::JavaObject> RekkonAndroidProxy::getActivityContext() {
    // Once found, the same activity is handed out until ResetForTesting.
    if (playerActivityContext_) return playerActivityContext_;
    std::optional<sdk::JavaClass> player;
    try {
        player.emplace(kPlayerClass);
    } catch (const sdk::JavaException&) {
        Log("Get VantorPlayer Class failed");
        return std::nullopt;
    }
    try {
        playerActivityContext_ = player->GetStaticObjectField("currentActivity");
    } catch (const sdk::JavaException&) {
        playerActivityContext_.reset();
    }
    // Covers both a field that threw and one that held no object; the empty handle makes the next
    // call look again.
    if (!playerActivityContext_) Log("get context failed");
    return playerActivityContext_;
}

// Dropping both handles makes the next call look the classes up again, so changed class names take
// effect.
void RekkonAndroidProxy::ResetForTesting() {
    assistantClass_.reset();
    playerActivityContext_.reset();
}

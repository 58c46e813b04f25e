/*
 * Imitates a game recorder behind static Java methods: Install registers a function for each
 * method, and these functions read and change one shared RecorderState. Plain queries return
 * values from that state at once, while outcomes such as a recording's start status go out through
 * Answer as messages to a scene object. Tests set the message texts through Script and the time
 * through SetClock before the call that uses them. Nothing here locks, so all of it must stay on
 * one thread.
 */
#include "sdk/RecorderAssistantStandIn.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "sdk/JavaClass.h"
#include "sdk/JavaRegistry.h"

namespace sdk {

namespace {

// recording must equal moments || judgement; each method that changes one of the two recomputes
// it. position has no value until the first accepted setCurrentRecorderPosition.
struct RecorderState {
    RecorderAssistantStandIn::Answers answers;
    std::int64_t clock = 0;
    bool initialized = false;
    bool showed = false;
    bool recording = false;
    bool locked = false;
    bool moments = false;
    bool judgement = false;
    std::int64_t momentsStart = 0;
    std::optional<std::pair<float, float>> position;
};

RecorderState& R() {
    static RecorderState state;
    return state;
}

void Answer(const std::string& method, const std::string& text) {
    JavaRegistry::SendMessageToScene(RecorderAssistantStandIn::kNotifyObject, method, text);
}

// The SDK's methods that take the activity refuse to run without one.
void RequireActivity(const JavaArgs& args) {
    // A missing first argument and one of another kind raise the same exception; the object's
    // content is not looked at.
    if (args.empty() || !std::holds_alternative<JavaObject>(args[0])) {
        throw JavaException("java.lang.NullPointerException", "the activity is null");
    }
}

std::string Number(float v) {
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float and ignores the locale.
    // A decimal comma would clash with the comma that separates the two coordinates.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// There is no conversion: an integer or a text in this place throws too.
float FloatArg(const JavaArgs& args, std::size_t i) {
    if (i >= args.size() || !std::holds_alternative<float>(args[i])) {
        throw JavaException("java.lang.IllegalArgumentException", "argument " + std::to_string(i) + " is no float");
    }
    return std::get<float>(args[i]);
}

std::optional<std::string> TextArg(const JavaArgs& args, std::size_t i) {
    if (i < args.size() && std::holds_alternative<std::string>(args[i])) return std::get<std::string>(args[i]);
    return std::nullopt;
}

}  // namespace

RecorderAssistantStandIn::Answers& RecorderAssistantStandIn::Script() { return R().answers; }
void RecorderAssistantStandIn::SetClock(std::int64_t millis) { R().clock = millis; }
// Assigns into the same object, so a reference from Script stays valid and shows the default
// answers again. Methods defined by Install stay defined.
void RecorderAssistantStandIn::Reset() { R() = RecorderState{}; }

void RecorderAssistantStandIn::Install(const std::string& className, const std::optional<std::string>& playerClass) {
    using K = JavaKind;
    // The three helpers capture locals by reference and are used only during Install. The
    // functions they register outlive it and so must capture by value.
    auto def = [&className](const char* method, K kind, JavaClass::Method fn) {
        JavaClass::DefineStatic(className, method, kind, std::move(fn));
    };
    auto voidFn = [&def](const char* method, std::function<void(const JavaArgs&)> body) {
        def(method, K::Void, [body = std::move(body)](const JavaArgs& a) {
            body(a);
            return JavaResult{};
        });
    };
    // The member pointer is followed at call time, so the method returns the current flag, not the
    // one at registration.
    auto flag = [&def](const char* method, bool RecorderState::*field) {
        def(method, K::Bool, [field](const JavaArgs&) { return JavaResult{R().*field}; });
    };

    voidFn("initialized", [](const JavaArgs& a) {
        RequireActivity(a);
        R().initialized = true;
    });
    voidFn("checkSDKFeature", [](const JavaArgs& a) {
        RequireActivity(a);
        Answer("OnCheckSupportedSDKFeatureCompletion", R().answers.features);
    });
    def("getSystemCurrentTimeMillis", K::Long, [](const JavaArgs&) { return JavaResult{R().clock}; });
    voidFn("checkSDKPermission", [](const JavaArgs& a) {
        RequireActivity(a);
        Answer("OnFinishCheckSDKPremission", R().answers.permission);
    });
    flag("isShowed", &RecorderState::showed);
    flag("isRecording", &RecorderState::recording);
    flag("isRecordingMoments", &RecorderState::moments);
    flag("isRecordingJudgement", &RecorderState::judgement);
    // Only makes the recorder visible; isRecording changes with the moments and judgement methods
    // alone.
    voidFn("startRecorder", [](const JavaArgs& a) {
        RequireActivity(a);
        R().showed = true;
    });
    voidFn("stopRecorder", [](const JavaArgs& a) {
        RequireActivity(a);
        R().showed = false;
    });
    voidFn("setCurrentRecorderPosition", [](const JavaArgs& a) {
        // While locked, the call is ignored before its arguments are checked, so a wrong argument
        // throws only when unlocked.
        if (!R().locked) R().position = {FloatArg(a, 0), FloatArg(a, 1)};
    });
    def("currentRecorderPositionStr", K::String, [](const JavaArgs&) {
        // Before any position is set, the result is a string without a value. Afterwards 0.25 and
        // 0.75 give "0.25,0.75".
        if (!R().position) return JavaResult{std::optional<std::string>()};
        return JavaResult{std::optional<std::string>(Number(R().position->first) + "," + Number(R().position->second))};
    });
    voidFn("lockRecorderPosition", [](const JavaArgs&) { R().locked = true; });
    voidFn("unLockRecorderPosition", [](const JavaArgs&) { R().locked = false; });
    voidFn("showVideoListDialog", [](const JavaArgs& a) { RequireActivity(a); });
    voidFn("closeVideoListDialog", [](const JavaArgs&) {});
    voidFn("setVideoQuality", [](const JavaArgs& a) { RequireActivity(a); });
    voidFn("setDefaultUploadShareDialogPosition", [](const JavaArgs& a) {
        // The values are dropped; the two calls only check that both arguments are floats.
        FloatArg(a, 0);
        FloatArg(a, 1);
    });
    voidFn("startMomentsRecording", [](const JavaArgs& a) {
        RequireActivity(a);
        const std::string& status = R().answers.momentStatus;
        // Only status "2" starts the recording. Any other scripted text leaves it off, and the
        // message still goes out with that text.
        R().moments = status == "2";
        R().recording = R().moments || R().judgement;
        R().momentsStart = R().clock;
        Answer("onStartMomentRecordingStatus", status);
    });
    voidFn("endMomentsRecording", [](const JavaArgs&) {
        // Without a running moments recording there is no message, so a second end call stays
        // silent.
        if (!R().moments) return;
        R().moments = false;
        // A judgement recording may still be running and keeps isRecording true.
        R().recording = R().judgement;
        // The time moves only through SetClock: started at 1000 and ended at 4500, the message is
        // "3500". A scripted duration replaces it.
        Answer("StopMomentRecordingDuration",
               R().answers.duration.value_or(std::to_string(R().clock - R().momentsStart)));
    });
    voidFn("generateMomentsVideo", [](const JavaArgs& a) {
        // Accepts the two argument counts 6 and 8 and fails on others as Java does for a method
        // that does not exist.
        if (a.size() != 6 && a.size() != 8) {
            throw JavaException("java.lang.NoSuchMethodError", "generateMomentsVideo with " + std::to_string(a.size()) +
                                                                   " arguments");
        }
    });
    voidFn("startJudgementRecording", [](const JavaArgs& a) {
        RequireActivity(a);
        const std::string& status = R().answers.judgementStatus;
        // Same rule as for moments; the two recordings can overlap, and neither start touches the
        // other's flag.
        R().judgement = status == "2";
        R().recording = R().moments || R().judgement;
        Answer("onStartJudgementRecordingStatus", status);
    });
    voidFn("stopJudgementRecording", [](const JavaArgs& a) {
        if (!R().judgement) return;
        R().judgement = false;
        R().recording = R().moments;
        // Missing or non-text arguments become empty strings, so both keys are present. With "Ann"
        // and "x" the message is {"extraInfo":"x","userName":"Ann"}, since the library sorts keys.
        nlohmann::json closed{{"userName", TextArg(a, 0).value_or("")}, {"extraInfo", TextArg(a, 1).value_or("")}};
        Answer("ClosedJudgementRecording", closed.dump());
    });
    voidFn("configSDK", [](const JavaArgs&) {});
    voidFn("refreshMirelleTicket", [](const JavaArgs& a) { RequireActivity(a); });
    voidFn("closeGenerateMomentsVideoDialog", [](const JavaArgs&) {});

    // This object passes RequireActivity when handed back as the first argument.
    if (playerClass) JavaClass::SetStaticField(*playerClass, "currentActivity", JavaObject{"android.app.Activity", 1});
}

}  // namespace sdk

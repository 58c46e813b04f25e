// The recorder's platform side on the phone: static calls of the recording SDK's Java assistant
// class, made through RekkonAndroidProxy. Dictionaries travel as one packed string, time stamp
// lists as four parallel arrays, and vertical positions are turned over (the SDK's y grows
// downwards). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "platform/Rekkon.h"
#include "sdk/JavaClass.h"

class RekkonAndroid : public RekkonInterface {
public:
    // The four arrays of a time stamp list, in list order; all none for a null or empty list.
    struct TimeStampWrapper {
        explicit TimeStampWrapper(const RekkonTimeStamps& list);
        std::optional<std::vector<std::int64_t>> startTimeArray;
        std::optional<std::vector<std::int64_t>> endTimeArray;
        std::optional<std::vector<std::string>> titleArray;
        std::optional<std::vector<std::int32_t>> priorityArray;
    };

    // Writes its creation line and tells the SDK the engine version (when there is an activity).
    RekkonAndroid();

    // "key1'value1^key2'value2": no escaping, so "'" and "^" inside keys and values pass as they
    // are (the SDK splits on them itself). Null stays null, empty gives "".
    static RekkonText PackDictionary(const RekkonExtraInfo& dictionary);

    void InitRekkon() override;
    void CheckSDKFeature() override;
    std::int64_t getSystemCurrentTimeMillis() override;
    void CheckSDKPermission() override;
    bool isShowed() override;
    bool isRecording() override;
    void StartRecorder() override;
    void StopRecorder() override;
    void SetCurrentRecorderPosition(float x, float y) override;
    engine::Vector2 currentRecorderPosition() override;
    void LockRecorderPosition() override;
    void UnLockRecorderPosition() override;
    void ShowVideoListDialog() override;
    void CloseVideoListDialog() override;
    void SetVideoQuality(RekkonAPI::VideoQuality quality) override;
    void SetDefaultUploadShareDialogPosition(float x, float y) override;
    void StartMomentsRecording() override;
    void EndMomentsRecording() override;
    void GenerateMomentsVideo(const RekkonTimeStamps& timeStampList, const RekkonText& title,
                              const RekkonExtraInfo& extraInfo) override;
    void GenerateMomentsVideo(const RekkonTimeStamps& shortVideosTimeStampList,
                              const RekkonTimeStamps& largeVideosTimeStampList, const RekkonText& title,
                              const RekkonExtraInfo& extraInfo) override;
    bool isRecordingMoments() override;
    void StartJudgementRecording() override;
    void StopJudgementRecording(const RekkonText& userName, const RekkonExtraInfo& extraInfo) override;
    bool isJudgementRecording() override;
    void ConfigSDK(int config) override;
    void RefreshMirelleTicket(const RekkonText& appId, const RekkonText& openId, RekkonAPI::LoginPlatform platform,
                              const RekkonText& accessToken) override;
    void CloseGenerateMomentsVideoDialog() override;

    // The notify object, made once by InitRekkon; it survives scene loads.
    static inline engine::Ref<engine::SceneObject> RekkonSDKAndroidObj;

private:
    // Runs call with the activity; without one the call is skipped silently.
    static void WithActivity(const std::function<void(const sdk::JavaObject&)>& call);
};

// Holds the Java handles the bridge needs and makes its calls. Used only through its statics.
class RekkonAndroidProxy : public engine::Component {
    KIV_TYPE(RekkonAndroidProxy, engine::Component, "RekkonAndroidProxy")

    using CallStaticBackDelegate = std::function<void()>;

    // Where the SDK and the engine's player live on the Java side: settings of the build.
    static inline std::string kAssistantClass = "com.kiv.rekkon.RekkonAssistant";
    static inline std::string kPlayerClass = "com.vantor3d.player.VantorPlayer";

    // Java exceptions reach the caller; a missing assistant class skips the call (and gives
    // defaultParam).
    static void CallStatic(const std::string& methodName, const sdk::JavaArgs& args = {},
                           const CallStaticBackDelegate& callback = {});
    static bool CallStatic(const std::string& methodName, const sdk::JavaArgs& args, bool defaultParam,
                           const CallStaticBackDelegate& callback = {});
    static std::int64_t CallStatic(const std::string& methodName, const sdk::JavaArgs& args, std::int64_t defaultParam,
                                   const CallStaticBackDelegate& callback = {});
    static RekkonText CallStatic(const std::string& methodName, const sdk::JavaArgs& args, RekkonText defaultParam,
                                 const CallStaticBackDelegate& callback = {});

    // The player's current activity, fetched until it is found and then kept; none when missing.
    static std::optional<sdk::JavaObject> getActivityContext();
    static void CallStaticBack(const CallStaticBackDelegate& callback) {
        if (callback) callback();
    }
    // Engine debug line "Rekkon:" + text.
    static void Log(const std::string& text);

    static void ResetForTesting();

private:
    // The assistant class, made on first use; none (and a line saying why) when it cannot be had.
    static const sdk::JavaClass* AssistantClass(const std::string& methodName);
    template <class R, class Call>
    static R Invoke(const std::string& methodName, R defaultParam, const CallStaticBackDelegate& callback, Call call);

    static inline std::optional<sdk::JavaClass> assistantClass_;
    static inline std::optional<sdk::JavaObject> playerActivityContext_;
};

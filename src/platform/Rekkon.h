// The script facade of the publisher's game-recording SDK. Every operation goes to the platform
// side (RekkonInterface); the SDK answers by engine messages to the scene object
// "RekkonVantorNotify", whose component parses them and hands them to Rekkon's static result
// operations, which broadcast them through RekkonAPI::EventRouter to the callbacks that scripts
// set on RekkonHelper. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Type.h"
#include "platform/RekkonRouter.h"
#include "platform/RekkonTypes.h"

// A list of time stamps as a caller hands it over: none stands for a null list.
using RekkonTimeStamps = std::optional<std::vector<RekkonAPI::TimeStamp>>;
// A string dictionary in its enumeration order: none stands for a null dictionary.
using RekkonExtraInfo = std::optional<std::vector<std::pair<std::string, std::string>>>;
using RekkonText = std::optional<std::string>;

// The platform side of the recorder. Positions are in the engine's screen convention (y grows
// upwards), from 0 to 1.
class RekkonInterface {
public:
    virtual ~RekkonInterface() = default;
    virtual void InitRekkon() = 0;
    virtual void CheckSDKFeature() = 0;
    virtual std::int64_t getSystemCurrentTimeMillis() = 0;
    virtual void CheckSDKPermission() = 0;
    virtual bool isShowed() = 0;
    virtual bool isRecording() = 0;
    virtual void StartRecorder() = 0;
    virtual void StopRecorder() = 0;
    virtual void SetCurrentRecorderPosition(float x, float y) = 0;
    virtual engine::Vector2 currentRecorderPosition() = 0;
    virtual void LockRecorderPosition() = 0;
    virtual void UnLockRecorderPosition() = 0;
    virtual void ShowVideoListDialog() = 0;
    virtual void CloseVideoListDialog() = 0;
    virtual void SetVideoQuality(RekkonAPI::VideoQuality quality) = 0;
    virtual void SetDefaultUploadShareDialogPosition(float x, float y) = 0;
    virtual void StartMomentsRecording() = 0;
    virtual void EndMomentsRecording() = 0;
    virtual void GenerateMomentsVideo(const RekkonTimeStamps& timeStampList, const RekkonText& title,
                                      const RekkonExtraInfo& extraInfo) = 0;
    virtual void GenerateMomentsVideo(const RekkonTimeStamps& shortVideosTimeStampList,
                                      const RekkonTimeStamps& largeVideosTimeStampList, const RekkonText& title,
                                      const RekkonExtraInfo& extraInfo) = 0;
    virtual bool isRecordingMoments() = 0;
    virtual void StartJudgementRecording() = 0;
    virtual void StopJudgementRecording(const RekkonText& userName, const RekkonExtraInfo& extraInfo) = 0;
    virtual bool isJudgementRecording() = 0;
    virtual void ConfigSDK(int config) = 0;
    virtual void RefreshMirelleTicket(const RekkonText& appId, const RekkonText& openId,
                                      RekkonAPI::LoginPlatform platform, const RekkonText& accessToken) = 0;
    virtual void CloseGenerateMomentsVideoDialog() = 0;
};

class Rekkon : public RekkonAPI::Singleton<Rekkon> {
    KIV_TYPE(Rekkon, RekkonAPI::Singleton<Rekkon>, "Rekkon")

    // The platform side, created (and told InitRekkon) on first use.
    static RekkonInterface& getRekkonAPI();
    void Init() override;

    static void CheckSDKFeature() { getRekkonAPI().CheckSDKFeature(); }
    static void CheckSDKPermission() { getRekkonAPI().CheckSDKPermission(); }
    static void ConfigSDK(RekkonAPI::SDKConfig config);
    static void RefreshMirelleTicket(const RekkonText& appId, const RekkonText& openId,
                                     RekkonAPI::LoginPlatform platform, const RekkonText& accessToken) {
        getRekkonAPI().RefreshMirelleTicket(appId, openId, platform, accessToken);
    }
    static void CloseGenerateMomentsVideoDialog() { getRekkonAPI().CloseGenerateMomentsVideoDialog(); }
    static std::int64_t getSystemCurrentTimeMillis() { return getRekkonAPI().getSystemCurrentTimeMillis(); }

    void StartRecorder() { getRekkonAPI().StartRecorder(); }
    void StopRecorder() { getRekkonAPI().StopRecorder(); }
    void SetCurrentRecorderPosition(float x, float y) { getRekkonAPI().SetCurrentRecorderPosition(x, y); }
    void LockRecorderPosition() { getRekkonAPI().LockRecorderPosition(); }
    void UnLockRecorderPosition() { getRekkonAPI().UnLockRecorderPosition(); }
    void ShowVideoListDialog() { getRekkonAPI().ShowVideoListDialog(); }
    void CloseVideoListDialog() { getRekkonAPI().CloseVideoListDialog(); }
    void SetVideoQuality(RekkonAPI::VideoQuality quality) { getRekkonAPI().SetVideoQuality(quality); }
    void SetDefaultUploadShareDialogPosition(float x, float y) {
        getRekkonAPI().SetDefaultUploadShareDialogPosition(x, y);
    }
    void StartMomentsRecording() { getRekkonAPI().StartMomentsRecording(); }
    void EndMomentsRecording() { getRekkonAPI().EndMomentsRecording(); }
    void GenerateMomentsVideo(const RekkonTimeStamps& list, const RekkonText& title, const RekkonExtraInfo& extra) {
        getRekkonAPI().GenerateMomentsVideo(list, title, extra);
    }
    void GenerateMomentsVideo(const RekkonTimeStamps& shortList, const RekkonTimeStamps& largeList,
                              const RekkonText& title, const RekkonExtraInfo& extra) {
        getRekkonAPI().GenerateMomentsVideo(shortList, largeList, title, extra);
    }
    void StartJudgementRecording() { getRekkonAPI().StartJudgementRecording(); }
    void StopJudgementRecording(const RekkonText& userName, const RekkonExtraInfo& extra) {
        getRekkonAPI().StopJudgementRecording(userName, extra);
    }
    bool isShowed() { return getRekkonAPI().isShowed(); }
    bool isRecording() { return getRekkonAPI().isRecording(); }
    engine::Vector2 currentRecorderPosition() { return getRekkonAPI().currentRecorderPosition(); }
    bool isRecordingMoments() { return getRekkonAPI().isRecordingMoments(); }
    bool isJudgementRecording() { return getRekkonAPI().isJudgementRecording(); }

    // The SDK's answers, each broadcast under its event id.
    static void OnCheckSDKFeature(int features);
    static void OnFinishCheckSDKPremission(bool granted);
    static void OnStartMomentsRecording(int status);
    static void OnStopMomentsRecording(std::int64_t duration);
    static void OnStartJudgementRecording(int status);
    static void OnClosedJudgementRecording(const RekkonText& json);
    static void OnShowVideoPlayer(int value);
    static void OnVideoShareNotify(int shareType);

    // Forgets the platform side and both singletons, for tests.
    static void ResetForTesting();

private:
    static inline std::unique_ptr<RekkonInterface> rekkonAPI;
};

// Where scripts set the callbacks of the SDK's answers. Setting one also puts it into the
// router under its event id, in place of whatever that id held; setting none removes it.
class RekkonHelper : public engine::Typed {
    KIV_TYPE(RekkonHelper, engine::Typed, "RekkonHelper")

    using FeatureCallback = Delegates::System_Action_RekkonAPI_SDKFeature;
    using StatusCallback = Delegates::System_Action_RekkonAPI_RecordingStartStatus;
    using DurationCallback = Delegates::System_Action_long;
    using FlagCallback = Delegates::System_Action_bool;
    using TextCallback = Delegates::System_Action_string;
    using NumberCallback = Delegates::System_Action_int;
    using ShareCallback = Delegates::System_Action_RekkonAPI_VideoShareType;

    RekkonHelper();
    static std::shared_ptr<RekkonHelper> Instance();

    const FeatureCallback& OnRekkonSDKFeatureCheckResult() const { return onRekkonSDKFeatureCheckResult; }
    const StatusCallback& OnRekkonStartRecordingResult() const { return onRekkonStartRecordingResult; }
    const DurationCallback& OnRekkonStopRecordingResult() const { return onRekkonStopRecordingResult; }
    const StatusCallback& OnRekkonStartJudgementRecordingResult() const { return onRekkonStartJudgementRecordingResult; }
    const FlagCallback& OnRekkonSDKPermissionCheckResult() const { return onRekkonSDKPermissionCheckResult; }
    const TextCallback& OnRekkonSDKClosedJudgementNotification() const { return onRekkonSDKClosedJudgementNotification; }
    const TextCallback& OnRekkonSDKForceStopJudgementNotification() const {
        return onRekkonSDKForceStopJudgementNotification;
    }
    const NumberCallback& OnRekkonShowVideoPlayerNotification() const { return onRekkonShowVideoPlayerNotification; }
    const ShareCallback& OnRekkonVideoShareNotification() const { return onRekkonVideoShareNotification; }

    void SetOnRekkonSDKFeatureCheckResult(const FeatureCallback& value);
    void SetOnRekkonStartRecordingResult(const StatusCallback& value);
    void SetOnRekkonStopRecordingResult(const DurationCallback& value);
    void SetOnRekkonStartJudgementRecordingResult(const StatusCallback& value);
    void SetOnRekkonSDKPermissionCheckResult(const FlagCallback& value);
    void SetOnRekkonSDKClosedJudgementNotification(const TextCallback& value);
    void SetOnRekkonSDKForceStopJudgementNotification(const TextCallback& value);
    void SetOnRekkonShowVideoPlayerNotification(const NumberCallback& value);
    void SetOnRekkonVideoShareNotification(const ShareCallback& value);

    static void ResetForTesting();

private:
    FeatureCallback onRekkonSDKFeatureCheckResult;
    StatusCallback onRekkonStartRecordingResult;
    DurationCallback onRekkonStopRecordingResult;
    StatusCallback onRekkonStartJudgementRecordingResult;
    FlagCallback onRekkonSDKPermissionCheckResult;
    TextCallback onRekkonSDKClosedJudgementNotification;
    TextCallback onRekkonSDKForceStopJudgementNotification;
    NumberCallback onRekkonShowVideoPlayerNotification;
    ShareCallback onRekkonVideoShareNotification;

    static inline std::shared_ptr<RekkonHelper> instance_;
};

// The component of the notify object: the SDK calls its methods by name with one text.
class RekkonVantorNotify : public engine::Component {
    KIV_TYPE(RekkonVantorNotify, engine::Component, "RekkonVantorNotify")

    RekkonVantorNotify();

    void OnCheckSupportedSDKFeatureCompletion(const RekkonText& text);
    void OnFinishCheckSDKPremission(const RekkonText& text);
    void onStartMomentRecordingStatus(const RekkonText& text);
    // A text that is no number is a malformed answer: logged as an error, no event.
    void StopMomentRecordingDuration(const RekkonText& text);
    void onStartJudgementRecordingStatus(const RekkonText& text);
    void ClosedJudgementRecording(const RekkonText& text);
    void OnShowVideoPlayer(const RekkonText& text);
    void OnVideoShareNotify(const RekkonText& text);
};

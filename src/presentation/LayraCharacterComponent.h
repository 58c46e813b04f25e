// One layered-portrait character on a scene object: loads its model, textures and physics, plays
// named motions with a loop count and a fall-back, blends a switch over motionMergeTime, overlays
// timed expressions, turns head, body and eyes toward a drag or look-at point, moves the mouth
// from speech and draws for its cameras after they render. Times are real time since start-up.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "lunex/LuaRef.h"
#include "middleware/portrait/Portrait.h"

namespace Kiv {

// Ids of the model parameters that the mouth and drag steps write. They are ordinary strings per
// character, so a model with other ids can be served by changing them.
struct ParamConst {
    std::string PARAM_MOUTH_OPEN_Y = "PARAM_MOUTH_OPEN_Y";
    std::string PARAM_ANGLE_X = "PARAM_ANGLE_X";
    std::string PARAM_ANGLE_Y = "PARAM_ANGLE_Y";
    std::string PARAM_BODY_ANGLE_X = "PARAM_BODY_ANGLE_X";
    std::string PARAM_BODY_ANGLE_Y = "PARAM_BODY_ANGLE_Y";
    std::string PARAM_EYE_BALL_X = "PARAM_EYE_BALL_X";
    std::string PARAM_EYE_BALL_Y = "PARAM_EYE_BALL_Y";
};

// The latest PlayMotion request. MergeMotion compares the two counts whenever a pass ends.
struct MotionEntry {
    std::string playMotionName;
    int needloopCount = 0;  // -1: endless
    // Repeats started so far; stays 0 for an endless motion.
    int curloopCount = 0;
    std::string defaultMotionName;
};

// One parameter shift: at full weight an expression adds val - def, so val 0.8 with def 0.2 adds
// 0.6, and equal values change nothing.
struct ParamOfExpression {
    std::string id;
    float val = 0;
    float def = 0;
};

// A parsed expression file, shared by the cache and the running expression. Playing it does not
// change it, so the same object can be played again.
struct ExpressionMakeup {
    std::string type;
    int fade_in = 0;
    int fade_out = 0;
    std::vector<ParamOfExpression> params;
};

// The model exists only between a successful Init and the next Dispose. PlayMotion and ChangeColor
// do nothing without it, so call them after Init. Files may be added at any time before they are
// played.
class LayraCharacterComponent : public engine::Component {
    KIV_TYPE(LayraCharacterComponent, engine::Component, "Kiv.LayraCharacterComponent")

    static constexpr float EPSINON = 1e-6f;
    // Looked up among the added motion files like any other name, so the fall-back plays only if a
    // file was added under it.
    static constexpr const char* kIdleMotion = "idle.mtn";

    LayraCharacterComponent();
    ~LayraCharacterComponent() override;

    void AddMotionFiles(const std::string& name, engine::TextAsset* file);
    void AddExpressionFiles(const std::string& name, engine::TextAsset* file);
    void ChangeCloth(engine::TextAsset* moc, const std::vector<engine::Texture*>& textures);
    void SetAnimationLuaTable(lunex::LuaTablePtr table);
    // Called at the end of every pass, repeats included, and only if the animation table is set.
    void SetAnimationMotionCallback(lunex::LuaFunctionPtr fn) { motionCallback = std::move(fn); }
    // Called when an expression has run to its end; one that is replaced earlier by another ends
    // without a call.
    void SetAnimationExpressionCallback(lunex::LuaFunctionPtr fn) { expressionCallback = std::move(fn); }
    // By value: callers pass the entry's own default name, which the call replaces.
    void PlayMotion(std::string name, int needloopCount, std::string defaultName = kIdleMotion);
    void SetTalkData(engine::AudioSource* source) { _audioScource = engine::Ref<engine::AudioSource>(source); }
    void EnableSonraTalk(bool enable) { enableSonraTalk = enable; }
    void PlayExpression(const std::string& name, float holdTime = 0, float fadeInTime = 0, float fadeOutTime = 0);
    void ChangeColor(float r, float g, float b);
    void SetDragPoint(float x, float y);
    void FastDragStatus();
    void EndDragStatus();
    void LookAt(float x, float y);
    void SetFakeTalkVal(float value) { fakeTalkOpenVal = value; }
    void SetSomeParam(const std::string& key, float value);
    void Init();
    void Dispose();

    // Read by tests and the wrapper.
    mw::portrait::Model* model() const { return layraModel.get(); }
    // Null until the first request for a motion that has a file.
    mw::portrait::MotionQueue* motionQueue() const { return motionMgr.get(); }
    const MotionEntry& currentMotion() const { return curMotionEntry; }
    bool dragging() const { return isDragging; }
    // True while a drag holds the pose with the motion queue stopped.
    bool motionsStopped() const { return mthIsStop; }

    ParamConst paramConst;
    // Samples averaged for the mouth; 0 or less turns off the audio source as a speech source.
    int sampleDataLength = 1024;
    engine::Ref<engine::TextAsset> physicsFile;
    engine::Ref<engine::TextAsset> mocFile;
    std::vector<engine::Ref<engine::Texture>> textureFiles;
    float ModelOpacity = 1;
    // Seconds a switch between motions takes; 0 switches at once. A drag sets it to 0.15 and keeps
    // the former value in fastMotionMergeTime.
    float motionMergeTime = 1;
    float expressionMergeTime = 0.5f;
    float expressionFadeInTime = 0.5f;
    float expressionFadeOutTime = 0.5f;
    float expressionHoldTime = 1.3f;
    // The query runs only if the table and the function are both set and EnableSonraTalk is on;
    // the table is the function's argument.
    lunex::LuaTablePtr getSonraIsPlayingLuaTable;
    lunex::LuaFunctionPtr getSonraIsPlayingLuaFunction;
    // Never null: the wrapper refuses nil, so scripts may share one point between characters.
    std::shared_ptr<mw::portrait::TargetPoint> dragMgr = std::make_shared<mw::portrait::TargetPoint>();
    engine::Ref<engine::Camera> LayraCamera;
    // Optional second camera; it is considered only when the current camera is not the active
    // LayraCamera.
    engine::Ref<engine::Camera> LayraRTCamera;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    unsigned renderHooks() const override { return kRenderObject; }
    void OnRenderObject() override;

private:
    // Motion starts, blends and expressions all measure against this one clock, so their
    // differences can be compared.
    static double Now();
    void ExecMotion(const std::string& name);
    void MthData(const std::string& text);
    void SaveParamsData();
    void MergeMotion();
    void ExecExpression(const std::string& name);
    void MergeExpression();
    void Talk();
    bool SonraTalk();
    bool AudioSourceTalk();
    bool FakeTalk();
    void DragWith();
    void UpdateAParam();
    void RunTimeRender();
    void CallBack(const lunex::LuaFunctionPtr& fn);

    std::vector<float> clipSampleData;
    MotionEntry curMotionEntry;
    std::unique_ptr<mw::portrait::Model> layraModel;
    std::shared_ptr<mw::portrait::Motion> motion;
    std::unique_ptr<mw::portrait::MotionQueue> motionMgr;
    engine::Matrix4x4 layraCanvasPos;
    std::unique_ptr<mw::portrait::Physics> layraPhysics;
    std::map<std::string, engine::Ref<engine::TextAsset>> dicNameWithMotionFiles;
    std::map<std::string, engine::Ref<engine::TextAsset>> dicNameWithExpressionFiles;
    std::map<std::string, std::shared_ptr<ExpressionMakeup>> dicNameWithExpressionMakeup;
    // Start of the current blend; meaningful only while dictNextMth has entries.
    double motionPrepareTime = 0;
    // Values the parameters had when the blend began.
    std::map<std::string, float> paramsDataMth;
    // Ids the blend covers. Being empty is the signal that no blend is running; the stored numbers
    // are not used for blending.
    std::map<std::string, float> dictNextMth;
    // 0 means that no expression is running.
    double expressionPrepareTime = 0;
    std::shared_ptr<ExpressionMakeup> curExpressionMakeup;
    lunex::LuaTablePtr animationLuaTable;
    lunex::LuaFunctionPtr motionCallback;
    lunex::LuaFunctionPtr expressionCallback;
    engine::Ref<engine::AudioSource> _audioScource;
    bool enableSonraTalk = false;
    float fakeTalkOpenVal = 0;
    bool isLookAtDir = false;
    // Null after OnDestroy, which MthData tests before use.
    std::unique_ptr<std::regex> reg;
    bool mthIsStop = false;
    bool isDragging = false;
    // Written by FastDragStatus at the start of a drag and read by EndDragStatus.
    float fastMotionMergeTime = 0;
    // Parameter held at keepVal during a drag; empty means none.
    std::string keepKey;
    float keepVal = 0;
};

}  // namespace Kiv

/*
 * Loads a portrait model and works out its parameters anew each frame in layers: motion first,
 * then expression, mouth, drag or look-at, and physics, before the model itself updates and is
 * later drawn per camera. The layers meet only in the model's parameters, so their order in Update
 * decides which write is last. Requests such as PlayMotion or SetDragPoint record state that the
 * next Update acts on. A filled dictNextMth marks a motion blend in progress, and mthIsStop hands
 * the pose over to dragging. Script callbacks run in the middle of a frame and may dispose the
 * model, so it is tested again after them.
 */
#include "presentation/LayraCharacterComponent.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "audio/SonraAudioMgr.h"
#include "core/CLogger.h"
#include "engine/JsonText.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace Kiv {

using Framework::CLogger;

namespace {

// The canvas projection: x from 0 to w, y from w down to 0, depth from -50 to 50.
engine::Matrix4x4 CanvasProjection(float w) {
    // With w = 2000, x = 0 maps to -1 and x = 2000 to 2000 * 0.001 - 1 = 1, while y = 0 maps to 1
    // and y = 2000 to -1, so y grows downward. The cells not set here keep the matrix's default
    // values.
    engine::Matrix4x4 m;
    const float left = 0, right = w, bottom = w, top = 0, near = -50, far = 50;
    m(0, 0) = 2 / (right - left);
    m(1, 1) = 2 / (top - bottom);
    m(2, 2) = -2 / (far - near);
    m(0, 3) = -(right + left) / (right - left);
    m(1, 3) = -(top + bottom) / (top - bottom);
    m(2, 3) = -(far + near) / (far - near);
    return m;
}

// Whole-text float: no trailing characters, finite.
bool ReadFloat(const std::string& text, float& out) {
    // strtof would read an empty text as 0 with end at its start, which the last test would
    // accept, so it is refused first. "1.5" passes, "1.5)" fails on the leftover character, and a
    // number too large for a float becomes infinite and fails. The out value may be changed even
    // when the result is false.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// Yields null after logging when the text is not usable. A missing val or def counts as 0, but a
// parameter without an id rejects the whole file, because at() throws and the catch turns that
// into a failure.
std::shared_ptr<ExpressionMakeup> ParseExpression(const std::string& name, const std::string& text) {
    std::string why;
    const nlohmann::json doc = engine::ParseJson(text, &why);
    auto fail = [&](const std::string& reason) {
        CLogger::LogError("expression file \"" + name + "\" is malformed: " + reason);
        return std::shared_ptr<ExpressionMakeup>();
    };
    if (doc.is_discarded()) return fail(why);
    if (!doc.is_object()) return fail("not a JSON object");
    auto makeup = std::make_shared<ExpressionMakeup>();
    try {
        if (doc.contains("type")) makeup->type = doc.at("type").get<std::string>();
        if (doc.contains("fade_in")) makeup->fade_in = doc.at("fade_in").get<int>();
        if (doc.contains("fade_out")) makeup->fade_out = doc.at("fade_out").get<int>();
        if (doc.contains("params")) {
            for (const auto& p : doc.at("params")) {
                ParamOfExpression param;
                param.id = p.at("id").get<std::string>();
                if (p.contains("val")) param.val = p.at("val").get<float>();
                if (p.contains("def")) param.def = p.at("def").get<float>();
                makeup->params.push_back(std::move(param));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    return makeup;
}

}  // namespace

// The match runs from PARAM_ to the last '=' on the line that a digit or one of the listed signs
// follows, and stops at the first other character. "PARAM_ANGLE_X=0,1.5" gives "PARAM_ANGLE_X=0",
// of which MthData keeps the id.
LayraCharacterComponent::LayraCharacterComponent()
    : reg(std::make_unique<std::regex>(R"(PARAM_.*=[\d(\.\d*)?]+)", std::regex::ECMAScript)) {}

LayraCharacterComponent::~LayraCharacterComponent() = default;

double LayraCharacterComponent::Now() { return engine::Time::realtimeSinceStartup(); }

// A file under a known name replaces the old one, but a motion already loaded from it plays on;
// ExecMotion reads the text at its next request.
void LayraCharacterComponent::AddMotionFiles(const std::string& name, engine::TextAsset* file) {
    dicNameWithMotionFiles[name] = engine::Ref<engine::TextAsset>(file);
}

void LayraCharacterComponent::AddExpressionFiles(const std::string& name, engine::TextAsset* file) {
    dicNameWithExpressionFiles[name] = engine::Ref<engine::TextAsset>(file);
}

// A null model file or an empty list keeps what is there, so either can be changed alone. Only the
// references change here: the loaded model stays until Init runs.
void LayraCharacterComponent::ChangeCloth(engine::TextAsset* moc, const std::vector<engine::Texture*>& textures) {
    if (moc != nullptr) mocFile = engine::Ref<engine::TextAsset>(moc);
    if (!textures.empty()) {
        textureFiles.clear();
        for (engine::Texture* t : textures) textureFiles.emplace_back(t);
    }
}

// The first table that is not null stays until OnDestroy; later calls are ignored.
void LayraCharacterComponent::SetAnimationLuaTable(lunex::LuaTablePtr table) {
    if (!animationLuaTable) animationLuaTable = std::move(table);
}

// Only logs: the component stays enabled, and Init leaves it without a model.
void LayraCharacterComponent::Awake() {
    if (!mocFile) CLogger::LogError("MOC文件绝对不能为空，检查！！");
}

void LayraCharacterComponent::OnEnable() { Init(); }

// Rebuilds the model from the current files on every enable. Missing physics only warns, and a
// malformed physics file keeps any physics loaded before, so neither stops the model from loading.
// The current motion, its queue and the expression are not reset.
void LayraCharacterComponent::Init() {
    if (layraModel) Dispose();
    mw::portrait::Runtime::Init();
    if (physicsFile) {
        std::string error;
        auto physics = mw::portrait::Physics::Load(physicsFile->GetText(), &error);
        if (physics) {
            layraPhysics = std::move(physics);
        } else {
            CLogger::LogError("physics file \"" + physicsFile->GetName() + "\" is malformed: " + error);
        }
    } else {
        CLogger::LogWarn("physicsFile is null");
    }
    // Returning here leaves layraModel null, which Update, PlayMotion and RunTimeRender take as
    // nothing to do.
    if (!mocFile || textureFiles.empty()) return;
    std::string error;
    layraModel = mw::portrait::Model::Load(mocFile->GetText(), &error);
    if (!layraModel) {
        CLogger::LogError("model file \"" + mocFile->GetName() + "\" is malformed: " + error);
        return;
    }
    // The position in textureFiles is the model's texture number, so the order of the list
    // matters.
    for (std::size_t i = 0; i < textureFiles.size(); ++i) layraModel->SetTexture(static_cast<int>(i), textureFiles[i].Get());
    layraCanvasPos = CanvasProjection(layraModel->canvasWidth());
    // A negative length cast to size_t would ask for a huge buffer, hence the floor of 0.
    clipSampleData.assign(static_cast<std::size_t>(std::max(sampleDataLength, 0)), 0.f);
}

// Textures are released by number while the model still exists. The reset makes a second call
// return at once and tells the other methods that there is no model.
void LayraCharacterComponent::Dispose() {
    if (!layraModel) return;
    for (std::size_t i = 0; i < textureFiles.size(); ++i) layraModel->ReleaseTexture(static_cast<int>(i));
    layraModel->Release();
    layraModel.reset();
}

// The entry is replaced before the file is looked up. With an unknown name the old motion
// therefore goes on, but under the new entry's loop count and fall-back.
void LayraCharacterComponent::PlayMotion(std::string name, int needloopCount, std::string defaultName) {
    if (!layraModel) return;
    curMotionEntry = {name, needloopCount, 0, std::move(defaultName)};
    ExecMotion(name);
}

// Needs a model, since SaveParamsData reads from it; PlayMotion checks that. An empty or unknown
// name returns before the running motion is stopped.
void LayraCharacterComponent::ExecMotion(const std::string& name) {
    if (name.empty()) return;
    auto it = dicNameWithMotionFiles.find(name);
    if (it == dicNameWithMotionFiles.end() || !it->second) return;
    if (!motionMgr) motionMgr = std::make_unique<mw::portrait::MotionQueue>();
    motionMgr->StopAllMotions();
    const std::string text = it->second->GetText();
    // Only a switch from an earlier motion is blended. The very first motion has nothing to blend
    // from, so dictNextMth stays empty and it starts at full strength.
    if (motion) {
        motionPrepareTime = Now();
        MthData(text);
    }
    std::string error;
    auto loaded = mw::portrait::Motion::Load(text, &error);
    if (!loaded) {
        CLogger::LogError("motion file \"" + name + "\" is malformed: " + error);
        // Without the ids MergeMotion does not try to blend toward a motion that never loaded; the
        // earlier one is still held in motion.
        dictNextMth.clear();
        return;
    }
    motion = std::move(loaded);
    // The file's own fades are set to zero because MergeMotion does the blending over
    // motionMergeTime.
    motion->SetFadeIn(0);
    motion->SetFadeOut(0);
    // The snapshot has to be taken before UpdateParam writes the new motion's values into the
    // model, or the blend would start from its own target.
    SaveParamsData();
    motionMgr->StartMotion(motion, Now());
}

// Collects the ids the blend has to cover. The matches point into the text, so it must stay alive
// during the loop; ExecMotion holds it in a local string.
void LayraCharacterComponent::MthData(const std::string& text) {
    dictNextMth.clear();
    if (!reg) return;  // destroyed
    for (auto it = std::sregex_iterator(text.begin(), text.end(), *reg); it != std::sregex_iterator(); ++it) {
        const std::string match = it->str();
        // The value part of the pattern cannot contain '=', so the last one is always the
        // separator.
        const std::size_t eq = match.rfind('=');
        const std::string id = match.substr(0, eq);
        float value = 0;
        if (!ReadFloat(match.substr(eq + 1), value)) value = 0;  // only the id is used later
        if (!dictNextMth.emplace(id, value).second) {
            CLogger::LogWarn("motion file names parameter " + id + " twice; its last line is used");
            dictNextMth[id] = value;
        }
    }
}

// Stores where each id collected by MthData stands now, as the starting point of the blend.
void LayraCharacterComponent::SaveParamsData() {
    paramsDataMth.clear();
    for (const auto& [id, value] : dictNextMth) paramsDataMth[id] = layraModel->GetParamFloat(id);
}

// Has two modes. With dictNextMth empty the motion plays normally and its end leads to a repeat or
// to the fall-back; otherwise the pose is still moving from the saved values to the new motion.
void LayraCharacterComponent::MergeMotion() {
    if (!motion || !motionMgr) return;
    if (dictNextMth.empty()) {
        if (motionMgr->IsFinished()) {
            // needloopCount counts repeats after the first pass. With 2, the first two ends raise
            // curloopCount to 1 and 2 and restart the motion, and the third end finds 2 == 2 and
            // switches to the fall-back, so three passes play. -1 never matches and repeats
            // endlessly.
            if (curMotionEntry.needloopCount != -1 && curMotionEntry.needloopCount == curMotionEntry.curloopCount) {
                // The fall-back is requested before the callback, so a motion that the script
                // starts in the callback replaces it and not the other way round.
                PlayMotion(curMotionEntry.defaultMotionName, -1, kIdleMotion);
                CallBack(motionCallback);
                if (layraModel && motionMgr) motionMgr->UpdateParam(*layraModel, Now());
                return;
            }
            if (curMotionEntry.needloopCount != -1) ++curMotionEntry.curloopCount;
            motionMgr->StartMotion(motion, Now());
            CallBack(motionCallback);
        }
        if (layraModel) motionMgr->UpdateParam(*layraModel, Now());
        return;
    }
    // The new motion writes its full values first; the loop below then reads them back as the
    // target and pulls them toward the saved ones.
    motionMgr->UpdateParam(*layraModel, Now());
    const double e = Now() - motionPrepareTime;
    const double m = motionMergeTime;
    // A merge time of 0 ends here on the first frame, so the division below never sees zero.
    if (e >= m) {
        dictNextMth.clear();
        // Once the blend into the default motion is over, a drag stops the queue. mthIsStop then
        // makes Update skip MergeMotion, which would otherwise start the motion again.
        if (curMotionEntry.playMotionName == curMotionEntry.defaultMotionName && isDragging) {
            motionMgr->StopAllMotions();
            mthIsStop = true;
        }
        return;
    }
    // With a merge time of 1 s and 0.25 s gone, a parameter saved at 10 whose motion value is 30
    // becomes 10 + 0.25 * 20 = 15.
    const float a = static_cast<float>(e / m);
    for (const auto& [id, unused] : dictNextMth) {
        const float old = paramsDataMth[id];
        const float next = layraModel->GetParamFloat(id);
        layraModel->SetParamFloat(id, old + a * (next - old));
    }
}

// A time of 0 means keep the current setting. Other values are stored in the public fields, so
// they also hold for later expressions and are kept even when there is no model yet.
void LayraCharacterComponent::PlayExpression(const std::string& name, float holdTime, float fadeInTime,
                                             float fadeOutTime) {
    if (holdTime != 0) expressionHoldTime = holdTime;
    if (fadeInTime != 0) expressionFadeInTime = fadeInTime;
    if (fadeOutTime != 0) expressionFadeOutTime = fadeOutTime;
    if (layraModel) ExecExpression(name);
}

void LayraCharacterComponent::ExecExpression(const std::string& name) {
    if (name.empty()) return;
    // Each name is parsed once and served from this cache until OnDestroy, even if its file is
    // replaced meanwhile. A failed parse is not cached, so the next request reads the file again.
    auto cached = dicNameWithExpressionMakeup.find(name);
    std::shared_ptr<ExpressionMakeup> makeup;
    if (cached != dicNameWithExpressionMakeup.end()) {
        makeup = cached->second;
    } else {
        auto file = dicNameWithExpressionFiles.find(name);
        if (file == dicNameWithExpressionFiles.end() || !file->second) return;
        makeup = ParseExpression(name, file->second->GetText());
        if (!makeup) return;
        dicNameWithExpressionMakeup.emplace(name, makeup);
    }
    expressionPrepareTime = Now();
    curExpressionMakeup = std::move(makeup);
}

// The weight rises, holds and falls. With the default 0.5, 1.3 and 0.5 s it is 0.5 at t = 0.25, 1
// from 0.5 to 1.8, and 1 - 0.25 / 0.5 = 0.5 at 2.05; after 2.3 the expression ends.
void LayraCharacterComponent::MergeExpression() {
    if (!curExpressionMakeup || expressionPrepareTime == 0) return;
    const double t = Now() - expressionPrepareTime;
    const double fi = expressionFadeInTime, h = expressionHoldTime, fo = expressionFadeOutTime;
    double w = 0;
    if (t <= fi) {
        w = fi > 0 ? t / fi : 1;  // no fade-in: full at once rather than 0/0
    } else if (t <= fi + h) {
        w = 1;
    } else if (t <= fi + h + fo) {
        // A fade-out of 0 cannot reach this division: t is already past fi + h, so the condition
        // is false.
        w = 1 - (t - (fi + h)) / fo;
    } else {
        // The state is cleared before the callback, so an expression that the script starts there
        // is kept.
        curExpressionMakeup.reset();
        expressionPrepareTime = 0;
        CallBack(expressionCallback);
        return;
    }
    for (const ParamOfExpression& p : curExpressionMakeup->params) {
        // The offset is added to the value the motion left, not set in its place. With val 0.8,
        // def 0.2 and weight 0.5 the parameter gains 0.3.
        const float d = p.val - p.def;
        layraModel->SetParamFloat(p.id, layraModel->GetParamFloat(p.id) + d * static_cast<float>(w));
    }
}

// The colour is not stored in the component, so it has to be set again after Init has built a new
// model.
void LayraCharacterComponent::ChangeColor(float r, float g, float b) {
    if (!layraModel) return;
    for (std::size_t i = 0; i < textureFiles.size(); ++i) layraModel->SetTextureColor(static_cast<int>(i), r, g, b);
}

// Ignored while a motion other than the entry's default plays. A point at the origin, within
// EPSINON on both axes, means the drag was let go.
void LayraCharacterComponent::SetDragPoint(float x, float y) {
    if (curMotionEntry.playMotionName != curMotionEntry.defaultMotionName) return;
    if (std::fabs(x) <= EPSINON && std::fabs(y) <= EPSINON) {
        EndDragStatus();
    } else {
        FastDragStatus();
    }
    dragMgr->Set(x, y);
}

void LayraCharacterComponent::FastDragStatus() {
    // The guard saves the normal blend time once per drag. Without it a second call would save
    // 0.15 over it, and EndDragStatus would bring back the short time.
    if (!isDragging) {
        fastMotionMergeTime = motionMergeTime;
        motionMergeTime = 0.15f;
        PlayMotion(curMotionEntry.defaultMotionName, 1, kIdleMotion);
    }
    isDragging = true;
}

// Clearing mthIsStop lets Update run MergeMotion again, and the default motion returns as an
// endless one. Emptying keepKey ends the hold that SetSomeParam began.
void LayraCharacterComponent::EndDragStatus() {
    mthIsStop = false;
    isDragging = false;
    motionMergeTime = fastMotionMergeTime;
    PlayMotion(curMotionEntry.defaultMotionName, -1, kIdleMotion);
    keepKey.clear();
}

// Sets the target without entering the drag state, so the motion plays on. From the first call
// onward Update runs DragWith each frame.
void LayraCharacterComponent::LookAt(float x, float y) {
    isLookAtDir = true;
    dragMgr->Set(x, y);
}

// The value is written only while mthIsStop is true, that is once the quick blend into the default
// motion has ended; it is then rewritten each frame until EndDragStatus.
void LayraCharacterComponent::SetSomeParam(const std::string& key, float value) {
    FastDragStatus();
    keepVal = value;
    keepKey = key;
}

void LayraCharacterComponent::UpdateAParam() {
    if (!keepKey.empty()) layraModel->SetParamFloat(keepKey, keepVal);
}

// Moves the shared point one step, then scales it for each parameter: x = 0.5 and y = -1 give a
// head angle of 15 and -5 and a body angle of 5 and -5.
void LayraCharacterComponent::DragWith() {
    dragMgr->Update();
    const float x = dragMgr->x(), y = dragMgr->y();
    layraModel->SetParamFloat(paramConst.PARAM_ANGLE_X, x * 30, 1);
    layraModel->SetParamFloat(paramConst.PARAM_ANGLE_Y, y * 5, 1);
    layraModel->SetParamFloat(paramConst.PARAM_BODY_ANGLE_X, x * 10, 1);
    layraModel->SetParamFloat(paramConst.PARAM_BODY_ANGLE_Y, y * 5, 1);
    layraModel->SetParamFloat(paramConst.PARAM_EYE_BALL_X, x * 30, 1);
    layraModel->SetParamFloat(paramConst.PARAM_EYE_BALL_Y, y * 5, 1);
}

// The first source that can set the mouth wins; a false result passes the turn to the next one.
void LayraCharacterComponent::Talk() {
    if (SonraTalk()) return;
    if (AudioSourceTalk()) return;
    FakeTalk();
}

// A failing script query is logged and counts as not speaking, so the frame goes on with the other
// sources.
bool LayraCharacterComponent::SonraTalk() {
    if (!enableSonraTalk || !getSonraIsPlayingLuaTable || !getSonraIsPlayingLuaFunction) return false;
    bool speaking = false;
    try {
        speaking = getSonraIsPlayingLuaFunction->Invoke<bool>(getSonraIsPlayingLuaTable);
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("speech query failed: ") + e.what());
        return false;
    }
    if (!speaking || !SonraAudioMgr::Exists()) return false;
    layraModel->SetParamFloat(paramConst.PARAM_MOUTH_OPEN_Y, SonraAudioMgr::Instance()->GetVoiceLoudness());
    return true;
}

bool LayraCharacterComponent::AudioSourceTalk() {
    engine::AudioSource* source = _audioScource.Get();
    if (source == nullptr || !source->isPlaying() || sampleDataLength <= 0) return false;
    engine::AudioClip* clip = source->clip();
    if (clip == nullptr) return false;
    const int position = source->timeSamples();
    // The window must fit before the clip's end: at position 47000 of 48000 samples only 1000 are
    // left, fewer than 1024, so no value is taken.
    if (clip->GetSamples() - position < sampleDataLength) return false;
    // The length is public and may have changed since Init sized the buffer.
    if (clipSampleData.size() != static_cast<std::size_t>(sampleDataLength)) clipSampleData.assign(sampleDataLength, 0.f);
    if (!clip->GetData(std::span<float>(clipSampleData), position)) return false;
    float sum = 0;
    for (float s : clipSampleData) sum += std::fabs(s);
    // Mean absolute sample times 10: a mean of 0.05 opens the mouth to 0.5.
    layraModel->SetParamFloat(paramConst.PARAM_MOUTH_OPEN_Y, sum / static_cast<float>(sampleDataLength) * 10);
    return true;
}

// 0 means off and leaves the mouth as the motion and expression set it.
bool LayraCharacterComponent::FakeTalk() {
    if (fakeTalkOpenVal == 0) return false;
    layraModel->SetParamFloat(paramConst.PARAM_MOUTH_OPEN_Y, fakeTalkOpenVal);
    return true;
}

// The order matters: expressions add to what the motion wrote, mouth and drag values come after
// both, and physics and the model's own update run last so that they see all of this frame's
// parameters.
void LayraCharacterComponent::Update() {
    if (!layraModel) return;
    layraModel->SetMatrix(transform().localToWorldMatrix() * layraCanvasPos);
    if (mthIsStop) {
        if (motionMgr) motionMgr->UpdateParam(*layraModel, Now());
        UpdateAParam();
    } else {
        MergeMotion();
    }
    if (!layraModel) return;  // a callback may have disposed the model
    MergeExpression();
    // The expression callback may dispose the model as well.
    if (!layraModel) return;
    Talk();
    if (isDragging || isLookAtDir) DragWith();
    if (layraPhysics) layraPhysics->Update(*layraModel);
    layraModel->Update();
}

void LayraCharacterComponent::OnRenderObject() { RunTimeRender(); }

// Draws only when the current camera is one of the two assigned ones and is active. LayraCamera
// must be set even when only LayraRTCamera is to draw.
void LayraCharacterComponent::RunTimeRender() {
    if (!layraModel || !LayraCamera) return;
    engine::Camera* current = engine::Camera::current();
    if (current == nullptr) return;
    const bool main = current == LayraCamera.Get() && LayraCamera->isActiveAndEnabled();
    const bool rt = !main && LayraRTCamera && current == LayraRTCamera.Get() && LayraRTCamera->isActiveAndEnabled();
    if (!main && !rt) return;
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so the layer is
    // kept within 0 to 31.
    const int layer = std::clamp(sceneObject().layer(), 0, 31);
    // The mask as 32 layer bits: a camera that renders every layer (-1) draws too.
    if ((static_cast<std::uint32_t>(current->cullingMask()) >> layer) < 1) return;
    if (layraModel->renderMode() != mw::portrait::RenderMode::Immediate) return;
    // Written before each draw, so a change of ModelOpacity shows at the next one and replaces any
    // opacity the parts had.
    for (const std::string& part : layraModel->partIds()) layraModel->SetPartsOpacity(part, ModelOpacity);
    layraModel->Draw();
}

// Needs both the function and the table, which is passed as the only argument. Exceptions are
// logged here so that a failing script does not break off Update.
void LayraCharacterComponent::CallBack(const lunex::LuaFunctionPtr& fn) {
    if (!fn || !animationLuaTable) return;
    try {
        fn->Invoke(animationLuaTable);
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("character callback failed: ") + e.what());
    }
}

// Dispose comes first because it counts textureFiles to release the model's textures. Dropping the
// script references stops this component from keeping those objects alive.
void LayraCharacterComponent::OnDestroy() {
    Dispose();
    dicNameWithMotionFiles.clear();
    dicNameWithExpressionFiles.clear();
    dicNameWithExpressionMakeup.clear();
    _audioScource = {};
    LayraCamera = {};
    reg.reset();
    clipSampleData.clear();
    mocFile = {};
    textureFiles.clear();
    animationLuaTable.reset();
    motionCallback.reset();
    expressionCallback.reset();
    getSonraIsPlayingLuaTable.reset();
    getSonraIsPlayingLuaFunction.reset();
}

}  // namespace Kiv

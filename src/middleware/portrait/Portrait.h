// The layered-portrait animation runtime, headless. A model is a set of named float parameters
// with defaults, named parts with an opacity and texture slots with a tint; motions are keyframed
// parameter curves played by a queue; physics copies scaled inputs to outputs. Nothing is drawn:
// models record their parameter writes and draws for tests. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Type.h"

namespace mw::portrait {

// Process-wide start and stop of the runtime, counted so tests can see each call.
class Runtime {
public:
    Runtime() = delete;
    static void Init();
    static void Dispose();
    static int initCount();
    static int disposeCount();
    static bool initialized();
    static void ResetCounts();
};

enum class RenderMode { Immediate = 0, Deferred = 1 };

// One write of a parameter: the value asked for, its weight and the value that resulted.
struct ParamWrite {
    std::string id;
    float value = 0;
    float weight = 1;
    float result = 0;
};

struct DrawRecord {
    std::string camera;  // the name of the engine's current camera at the draw ("" for none)
    engine::Matrix4x4 matrix;
    std::map<std::string, float> partOpacity;
};

// Loaded from a JSON description:
//   {"canvasWidth": w, "parameters": [{"id": "...", "default": v}, ...], "parts": ["..."],
//    "textures": slot count}
class Model {
public:
    // Null with `error` set when the bytes are not such a description.
    static std::unique_ptr<Model> Load(std::string_view bytes, std::string* error = nullptr);

    float canvasWidth() const { return canvasWidth_; }
    std::size_t textureSlots() const { return slots_.size(); }

    // False for a slot outside the model.
    bool SetTexture(int slot, engine::Texture* texture);
    engine::Texture* texture(int slot) const;
    bool ReleaseTexture(int slot);
    void SetTextureColor(int slot, float r, float g, float b);
    engine::Color slotTint(int slot) const;

    void SetMatrix(const engine::Matrix4x4& matrix) { matrix_ = matrix; }
    const engine::Matrix4x4& matrix() const { return matrix_; }

    bool HasParam(std::string_view id) const;
    // 0 for an id the model does not have.
    float GetParamFloat(std::string_view id) const;
    // value' = value + (v - value) * weight. Ids the model does not have are recorded and ignored.
    void SetParamFloat(std::string_view id, float value, float weight = 1);
    float paramDefault(std::string_view id) const;

    const std::vector<std::string>& partIds() const { return partIds_; }
    void SetPartsOpacity(std::string_view id, float opacity);
    float partOpacity(std::string_view id) const;

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }

    void Draw();
    // Applies the parameters: counted only.
    void Update() { ++updates_; }
    void Release() { released_ = true; }
    bool released() const { return released_; }

    const std::vector<ParamWrite>& writes() const { return writes_; }
    const std::vector<DrawRecord>& draws() const { return draws_; }
    int updates() const { return updates_; }
    void ClearRecords();

private:
    struct Slot {
        engine::Ref<engine::Texture> texture;
        engine::Color tint{1, 1, 1, 1};
    };

    float canvasWidth_ = 0;
    std::map<std::string, float, std::less<>> params_;
    std::map<std::string, float, std::less<>> defaults_;
    std::vector<std::string> partIds_;
    std::map<std::string, float, std::less<>> partOpacity_;
    std::vector<Slot> slots_;
    engine::Matrix4x4 matrix_;
    RenderMode renderMode_ = RenderMode::Immediate;
    bool released_ = false;
    std::vector<ParamWrite> writes_;
    std::vector<DrawRecord> draws_;
    int updates_ = 0;
};

// Text form, one item a line: "PARAM_X=v0,v1,..." gives a parameter's value per frame and
// "$fps=n" the frame rate (30 when left out). Blank lines and lines starting with "#" are skipped.
// A parameter named twice keeps its last line; a frame value that is no number reads as its
// leading number, or 0.
class Motion {
public:
    static std::shared_ptr<Motion> Load(std::string_view bytes, std::string* error = nullptr);

    float fps() const { return fps_; }
    // Seconds from the first frame to the end of the last.
    double duration() const;
    const std::map<std::string, std::vector<float>>& curves() const { return curves_; }
    // The frame shown at `seconds` from the start (the last one past the end).
    float ValueAt(const std::string& id, double seconds) const;

    double fadeIn() const { return fadeIn_; }
    double fadeOut() const { return fadeOut_; }
    void SetFadeIn(double seconds) { fadeIn_ = seconds; }
    void SetFadeOut(double seconds) { fadeOut_ = seconds; }

private:
    float fps_ = 30;
    std::map<std::string, std::vector<float>> curves_;
    double fadeIn_ = 1;
    double fadeOut_ = 1;
};

// Plays motions against explicit times in seconds. A motion runs from its start until its
// duration has passed (or a test forces its end); several may run, the later written last.
class MotionQueue {
public:
    void StartMotion(std::shared_ptr<Motion> motion, double now);
    void StopAllMotions() { running_.clear(); }
    bool IsFinished() const { return running_.empty(); }
    // Ends every running motion as if it had reached its end.
    void ForceFinish() { running_.clear(); }
    // Writes each running motion's values for `now` into the model, weighted by its fades;
    // motions past their end are dropped first.
    void UpdateParam(Model& model, double now);
    int starts() const { return starts_; }

private:
    struct Running {
        std::shared_ptr<Motion> motion;
        double start = 0;
    };
    std::vector<Running> running_;
    int starts_ = 0;
};

// JSON: {"rules": [{"input": id, "output": id, "scale": k}, ...]}: output = input * k.
class Physics {
public:
    static std::unique_ptr<Physics> Load(std::string_view bytes, std::string* error = nullptr);
    void Update(Model& model) const;
    std::size_t ruleCount() const { return rules_.size(); }

private:
    struct Rule {
        std::string input;
        std::string output;
        float scale = 1;
    };
    std::vector<Rule> rules_;
};

// A point that eases toward its target by a fixed fraction of the distance at each update.
// Scripts may hold one (shared), so it carries its type.
class TargetPoint : public engine::Typed {
    KIV_TYPE(TargetPoint, engine::Typed, "Portrait.TargetPoint")

    static constexpr float kEase = 0.25f;

    void Set(float x, float y) {
        targetX_ = x;
        targetY_ = y;
    }
    void Update();
    float x() const { return x_; }
    float y() const { return y_; }

private:
    float x_ = 0, y_ = 0, targetX_ = 0, targetY_ = 0;
};

}  // namespace mw::portrait

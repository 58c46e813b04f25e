/*
 * Loads models, motions and physics rules from text and applies them to a model's parameters,
 * keeping records instead of rendering. The loaders stop at the first item they reject and return
 * null, with the reason in the optional error text, so a caller never receives a half-filled
 * object. MotionQueue::UpdateParam and Physics::Update both write through Model::SetParamFloat,
 * which blends with the value already there, so the order of these calls decides the result.
 * Parameter writes and draws pile up in the model until ClearRecords. The start and stop counts
 * sit in one static shared by the process.
 */
#include "middleware/portrait/Portrait.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/Camera.h"
#include "engine/JsonText.h"
#include "engine/SceneObject.h"

namespace mw::portrait {

namespace {

struct RuntimeState {
    int inits = 0;
    int disposes = 0;
    bool initialized = false;
};
RuntimeState& State() {
    static RuntimeState state;
    return state;
}

void SetError(std::string* error, std::string text) {
    // Callers that do not want the reason pass null.
    if (error) *error = std::move(text);
}

// A JSON object from bytes, or a discarded value with the error set.
nlohmann::json ParseObject(std::string_view bytes, std::string_view what, std::string* error) {
    std::string why;
    nlohmann::json doc = engine::ParseJson(bytes, &why);
    if (doc.is_discarded()) {
        SetError(error, std::string(what) + " is not JSON: " + why);
        return doc;
    }
    if (!doc.is_object()) {
        SetError(error, std::string(what) + " is not a JSON object");
        // Valid JSON of another kind, such as an array, becomes the same discarded value as a
        // syntax error, so the loaders need only one test.
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return doc;
}

bool ParseFloat(std::string_view text, float& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    // The blanks are trimmed above because std::from_chars does not skip them.
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole field has to be a number: "30" passes, "30fps" fails on the end test and "inf" on
    // isfinite.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Frame values are read like the runtime's own loader does: the longest number at the start of
// the field, 0 when there is none ("1.2.3" reads 1.2, "(" reads 0).
float LeadingFloat(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, so "+1.5" needs it removed.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end position is ignored on purpose here, unlike in ParseFloat; a number too large for a
    // float reads as 0.
    return ec == std::errc() && std::isfinite(v) ? v : 0.f;
}

}  // namespace

void Runtime::Init() {
    ++State().inits;
    State().initialized = true;
}
void Runtime::Dispose() {
    ++State().disposes;
    // Calls do not nest: after two Init calls a single Dispose already clears the flag.
    State().initialized = false;
}
int Runtime::initCount() { return State().inits; }
int Runtime::disposeCount() { return State().disposes; }
bool Runtime::initialized() { return State().initialized; }
void Runtime::ResetCounts() { State() = {}; }

std::unique_ptr<Model> Model::Load(std::string_view bytes, std::string* error) {
    nlohmann::json doc = ParseObject(bytes, "model", error);
    if (doc.is_discarded()) return nullptr;
    auto model = std::make_unique<Model>();
    const auto width = doc.find("canvasWidth");
    if (width == doc.end() || !width->is_number() || width->get<double>() <= 0) {
        SetError(error, "model has no positive canvasWidth");
        return nullptr;
    }
    model->canvasWidth_ = width->get<float>();
    if (auto params = doc.find("parameters"); params != doc.end()) {
        if (!params->is_array()) {
            SetError(error, "model parameters are not an array");
            return nullptr;
        }
        for (const auto& p : *params) {
            if (!p.is_object() || !p.contains("id") || !p["id"].is_string()) {
                SetError(error, "model parameter without an id");
                return nullptr;
            }
            // A default that is left out or is not a number counts as 0 and does not fail the
            // load.
            const float def = p.contains("default") && p["default"].is_number() ? p["default"].get<float>() : 0.f;
            const std::string id = p["id"].get<std::string>();
            // Both maps start out equal; SetParamFloat changes only params_, so paramDefault keeps
            // giving the loaded value.
            model->params_[id] = def;
            model->defaults_[id] = def;
        }
    }
    if (auto parts = doc.find("parts"); parts != doc.end()) {
        if (!parts->is_array()) {
            SetError(error, "model parts are not an array");
            return nullptr;
        }
        for (const auto& p : *parts) {
            if (!p.is_string()) {
                SetError(error, "model part id is not a string");
                return nullptr;
            }
            model->partIds_.push_back(p.get<std::string>());
            model->partOpacity_[p.get<std::string>()] = 1;
        }
    }
    if (auto slots = doc.find("textures"); slots != doc.end()) {
        if (!slots->is_number_unsigned() || slots->get<unsigned>() > 64) {
            SetError(error, "model texture slot count is not a count from 0 to 64");
            return nullptr;
        }
        model->slots_.resize(slots->get<unsigned>());
    }
    return model;
}

bool Model::SetTexture(int slot, engine::Texture* texture) {
    // The sign is tested before the cast, which would turn a negative slot into a huge index.
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    slots_[slot].texture = engine::Ref<engine::Texture>(texture);
    return true;
}

engine::Texture* Model::texture(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return nullptr;
    return slots_[slot].texture.Get();
}

bool Model::ReleaseTexture(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    // Only the texture is dropped; the slot keeps its tint for the next one.
    slots_[slot].texture = {};
    return true;
}

void Model::SetTextureColor(int slot, float r, float g, float b) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return;
    slots_[slot].tint = {r, g, b, 1};
}

engine::Color Model::slotTint(int slot) const {
    // Opaque white, the same as a slot whose tint was never set.
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return {1, 1, 1, 1};
    return slots_[slot].tint;
}

bool Model::HasParam(std::string_view id) const { return params_.find(id) != params_.end(); }

float Model::GetParamFloat(std::string_view id) const {
    auto it = params_.find(id);
    return it == params_.end() ? 0.f : it->second;
}

float Model::paramDefault(std::string_view id) const {
    auto it = defaults_.find(id);
    return it == defaults_.end() ? 0.f : it->second;
}

void Model::SetParamFloat(std::string_view id, float value, float weight) {
    auto it = params_.find(id);
    float result = 0;
    if (it != params_.end()) {
        // From 2 toward 10 with weight 0.25 gives 2 + 8 * 0.25 = 4; weight 1 reaches the value
        // asked for and weight 0 changes nothing.
        it->second += (value - it->second) * weight;
        result = it->second;
    }
    // Writes to unknown ids are recorded too, with a result of 0.
    writes_.push_back({std::string(id), value, weight, result});
}

void Model::SetPartsOpacity(std::string_view id, float opacity) {
    // Looked up instead of indexed, so that an unknown id does not add a part.
    if (auto it = partOpacity_.find(id); it != partOpacity_.end()) it->second = opacity;
}

float Model::partOpacity(std::string_view id) const {
    auto it = partOpacity_.find(id);
    return it == partOpacity_.end() ? 0.f : it->second;
}

void Model::Draw() {
    const engine::Camera* camera = engine::Camera::current();
    DrawRecord record{camera != nullptr ? camera->sceneObject().GetName() : std::string(), matrix_, {}};
    // Copied entry by entry because the two maps have different comparator types. The record is a
    // snapshot that later opacity changes do not touch.
    for (const auto& [id, opacity] : partOpacity_) record.partOpacity.emplace(id, opacity);
    draws_.push_back(std::move(record));
}

void Model::ClearRecords() {
    // Clears the history only; parameters, opacities and textures keep their current values.
    writes_.clear();
    draws_.clear();
    updates_ = 0;
}

std::shared_ptr<Motion> Motion::Load(std::string_view bytes, std::string* error) {
    auto motion = std::make_shared<Motion>();
    std::size_t lineNo = 0;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        std::string_view line = bytes.substr(0, nl);
        // The last line may lack a newline; then the rest of the bytes is taken, which ends the
        // loop.
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        // An empty name is refused here, which also makes name.front() below valid.
        if (eq == std::string_view::npos || eq == 0) {
            SetError(error, "motion line " + std::to_string(lineNo) + " has no name=value form");
            return nullptr;
        }
        const std::string_view name = line.substr(0, eq);
        std::string_view values = line.substr(eq + 1);
        if (name == "$fps") {
            float fps = 0;
            if (!ParseFloat(values, fps) || fps <= 0) {
                SetError(error, "motion frame rate on line " + std::to_string(lineNo) + " is not positive");
                return nullptr;
            }
            motion->fps_ = fps;
            continue;
        }
        if (name.front() == '$') continue;  // other settings of the format are not used here
        std::vector<float> frames;
        // Runs at least once, so "A=" gives one frame of 0, and "A=1,,3" gives the frames 1, 0 and
        // 3.
        while (true) {
            const std::size_t comma = values.find(',');
            frames.push_back(LeadingFloat(values.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
        motion->curves_[std::string(name)] = std::move(frames);
    }
    return motion;
}

double Motion::duration() const {
    std::size_t frames = 0;
    // The longest curve sets the length: 60 frames at 30 per second last 2 seconds. Without curves
    // it is 0, and UpdateParam drops such a motion at once.
    for (const auto& [id, curve] : curves_) frames = std::max(frames, curve.size());
    return static_cast<double>(frames) / fps_;
}

float Motion::ValueAt(const std::string& id, double seconds) const {
    auto it = curves_.find(id);
    if (it == curves_.end() || it->second.empty()) return 0;
    // Frames are stepped, not interpolated: 0.05 seconds at 30 per second is 1.5, which shows
    // frame 1. Times before the start show frame 0, and a curve shorter than the motion holds its
    // last value.
    const double frame = std::max(0.0, seconds) * fps_;
    const std::size_t index = std::min(static_cast<std::size_t>(frame), it->second.size() - 1);
    return it->second[index];
}

void MotionQueue::StartMotion(std::shared_ptr<Motion> motion, double now) {
    if (!motion) return;
    running_.push_back({std::move(motion), now});
    ++starts_;
}

void MotionQueue::UpdateParam(Model& model, double now) {
    // Done before any write, so the time left below is positive for each motion that remains.
    std::erase_if(running_, [now](const Running& r) { return now - r.start >= r.motion->duration(); });
    for (const Running& r : running_) {
        const double t = now - r.start;
        const double left = r.motion->duration() - t;
        double weight = 1;
        // The smaller fade wins: in a 2 second motion with 1 second fades, t = 0.5 weighs 0.5 and
        // t = 1.75 weighs 0.25. A fade of zero is skipped, which avoids dividing by it.
        if (r.motion->fadeIn() > 0) weight = std::min(weight, t / r.motion->fadeIn());
        if (r.motion->fadeOut() > 0) weight = std::min(weight, left / r.motion->fadeOut());
        weight = std::clamp(weight, 0.0, 1.0);
        for (const auto& [id, curve] : r.motion->curves()) {
            // Motions are applied in start order, so a later one blends over what earlier ones
            // have just written.
            model.SetParamFloat(id, r.motion->ValueAt(id, t), static_cast<float>(weight));
        }
    }
}

std::unique_ptr<Physics> Physics::Load(std::string_view bytes, std::string* error) {
    nlohmann::json doc = ParseObject(bytes, "physics", error);
    if (doc.is_discarded()) return nullptr;
    auto rules = doc.find("rules");
    if (rules == doc.end() || !rules->is_array()) {
        SetError(error, "physics has no rules array");
        return nullptr;
    }
    auto physics = std::make_unique<Physics>();
    for (const auto& r : *rules) {
        if (!r.is_object() || !r.contains("input") || !r["input"].is_string() || !r.contains("output") ||
            !r["output"].is_string()) {
            SetError(error, "physics rule without an input and an output id");
            return nullptr;
        }
        // A scale that is missing or not a number copies the input unchanged.
        const float scale = r.contains("scale") && r["scale"].is_number() ? r["scale"].get<float>() : 1.f;
        physics->rules_.push_back({r["input"].get<std::string>(), r["output"].get<std::string>(), scale});
    }
    return physics;
}

void Physics::Update(Model& model) const {
    // Rules run in the order they were loaded, so one can read the output of a rule before it. An
    // input the model lacks reads as 0.
    for (const Rule& rule : rules_) model.SetParamFloat(rule.output, model.GetParamFloat(rule.input) * rule.scale);
}

void TargetPoint::Update() {
    // Covers a quarter of the remaining distance per call, whatever time has passed: from 0 toward
    // 8 it goes to 2, 3.5 and then 4.625.
    x_ += (targetX_ - x_) * kEase;
    y_ += (targetY_ - y_) * kEase;
}

}  // namespace mw::portrait

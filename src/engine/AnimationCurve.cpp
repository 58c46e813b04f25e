/*
 * Evaluates keyframed curves and reads them from JSON. The constructor sorts the keys by time,
 * which the later lookups depend on. Evaluate settles the special cases and folds an outside time
 * back between the first and last key, then Segment finds the two keys around it and interpolates.
 * FromJson checks all its input before it builds a curve through that same constructor.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // Stable, so keys with equal times keep their given order and form a step: with values 2 and 5
    // both at time 1, the curve nears 2 from the left and is 5 at 1. Times must not be NaN, which
    // would break the ordering.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

namespace {

// Maps a time outside [start, start + length] back into it.
float Wrap(float time, float start, float length, CurveWrapMode mode) {
    // Keys that all share one time leave no length to divide by, so any mode clamps.
    if (mode == CurveWrapMode::Clamp || !(length > 0)) return std::clamp(time, start, start + length);
    const float rel = time - start;
    if (mode == CurveWrapMode::Loop) {
        float r = std::fmod(rel, length);
        // fmod keeps the sign of rel. With keys from 1 to 3, time 0 gives rel -1, then 1, and so
        // time 2.
        if (r < 0) r += length;
        return start + r;
    }
    float r = std::fmod(std::fabs(rel), 2 * length);
    // The second half of each double period runs backwards: with keys from 1 to 3, time 4 gives r
    // = 3, folded to 1, and so time 2.
    if (r > length) r = 2 * length - r;
    return start + r;
}

}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
    const float start = keys_.front().time, end = keys_.back().time;
    // The end itself is not wrapped, so a looping curve gives the last key's value there but the
    // first key's value one full length later.
    if (time < start || time > end) {
        const CurveWrapMode mode = time < start ? preWrapMode : postWrapMode;
        // An infinite time has no place in a repeating curve: it holds the nearer end.
        time = std::isinf(time) ? std::clamp(time, start, end) : Wrap(time, start, end - start, mode);
    }
    return Segment(time);
}

float AnimationCurve::Segment(float time) const {
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // Reached at the last key's time, where no later key exists.
    if (next == keys_.end()) return keys_.back().value;
    if (next == keys_.begin()) return keys_.front().value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    const float s = (time - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt. From (0,
    // 0) to (2, 10) with flat tangents, time 1 gives s = 0.5 and the value 5; an outTangent of 1
    // adds 0.125 * 2 = 0.25.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {

bool ReadWrapMode(const nlohmann::json& value, const char* name, CurveWrapMode& mode, std::string& error) {
    auto it = value.find(name);
    // An absent mode is fine and keeps the caller's value; one that is not a string ends in the
    // error below.
    if (it == value.end()) return true;
    const std::string text = it->is_string() ? it->get<std::string>() : std::string();
    if (text == "Clamp") mode = CurveWrapMode::Clamp;
    else if (text == "Loop") mode = CurveWrapMode::Loop;
    else if (text == "PingPong") mode = CurveWrapMode::PingPong;
    else {
        error = std::string("curve \"") + name + "\" must be \"Clamp\", \"Loop\" or \"PingPong\"";
        return false;
    }
    return true;
}

bool ReadKey(const nlohmann::json& entry, Keyframe& key) {
    if (!entry.is_array() || entry.size() < 2 || entry.size() > 4) return false;
    float parts[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (!entry[i].is_number()) return false;
        parts[i] = entry[i].get<float>();
        // Tested after the conversion to float, the type the key stores; this also keeps NaN times
        // out of the sort.
        if (!std::isfinite(parts[i])) return false;
    }
    key = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

}  // namespace

bool AnimationCurve::FromJson(const nlohmann::json& value, AnimationCurve& out, std::string* error) {
    std::string why;
    auto fail = [&](std::string text) {
        if (error != nullptr) *error = std::move(text);
        return false;
    };
    if (!value.is_object()) return fail("a curve must be an object with \"keys\"");
    auto keys = value.find("keys");
    if (keys == value.end() || !keys->is_array()) return fail("a curve needs a \"keys\" array");
    // An empty array is accepted and gives a curve that evaluates to 0.
    std::vector<Keyframe> read;
    read.reserve(keys->size());
    for (const auto& entry : *keys) {
        Keyframe key;
        if (!ReadKey(entry, key)) return fail("a curve key must be [time, value, in, out] of finite numbers");
        read.push_back(key);
    }
    CurveWrapMode pre = CurveWrapMode::Clamp, post = CurveWrapMode::Clamp;
    if (!ReadWrapMode(value, "preWrapMode", pre, why) || !ReadWrapMode(value, "postWrapMode", post, why)) return fail(why);
    // Assigned only after the last check, so failure leaves out as it was. The assignment resets
    // both wrap modes to Clamp, so they are set after it.
    out = AnimationCurve(std::move(read));
    out.preWrapMode = pre;
    out.postWrapMode = post;
    return true;
}

}  // namespace engine

// A keyframed float curve that artists draw and components evaluate over time. Each key has a
// time, a value and the slopes of the curve as it enters and leaves the key; between two keys the
// curve is the cubic Hermite spline through them. Before the first key and after the last one the
// curve clamps, loops or ping-pongs according to its wrap modes. Plain value type.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

enum class CurveWrapMode { Clamp, Loop, PingPong };

class AnimationCurve {
public:
    AnimationCurve() = default;
    // The keys are kept in time order.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    const std::vector<Keyframe>& keys() const { return keys_; }
    CurveWrapMode preWrapMode = CurveWrapMode::Clamp;
    CurveWrapMode postWrapMode = CurveWrapMode::Clamp;

    // The curve's value at `time`: 0 without keys, the key's value with one key. A time that is
    // not a number gives the first key's value.
    float Evaluate(float time) const;

    // Reads a curve written in a scene or prefab as {"keys": [[time, value, in, out], ...]} with
    // optional "preWrapMode" and "postWrapMode" ("Clamp", "Loop", "PingPong"). A key may leave out
    // its tangents (they are then 0). False, with `error` set and `out` untouched, for anything else.
    static bool FromJson(const nlohmann::json& value, AnimationCurve& out, std::string* error = nullptr);

private:
    float Segment(float time) const;
    std::vector<Keyframe> keys_;
};

}  // namespace engine

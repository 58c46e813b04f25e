/*
 * Builds ready-made tweens for engine objects on top of Tweens::To. Each builder first checks its
 * object, then takes one of two routes: Of tweens a property directly between its present value
 * and the end value, while Progress tweens a number from 0 to 1 and leaves a callback to turn it
 * into a position or text. The Progress kinds keep their start in a shared state that the start
 * step fills and the apply step reads, so start must run before apply. Shakes also draw from one
 * generator shared by the whole program.
 */
#include "middleware/tween/Kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <utility>

#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "middleware/tween/Tweens.h"

namespace mw::tween {

namespace {

using engine::Vector3;

template <class T>
void Require(const engine::Ref<T>& object, const char* what) {
    // Checked when the tween is built, so a bad reference throws at the caller and names the kind
    // of tween asked for.
    if (!object) throw std::invalid_argument(std::string(what) + ": the object is missing or destroyed");
}

// A tween of one value of an object: read and written only while the object lives.
template <class T, class V, class Get, class Set>
std::shared_ptr<Tweener> Of(const engine::Ref<T>& object, V end, double duration, Get get, Set set) {
    // The callbacks copy this reference and dereference it without a check of their own, so they
    // must run only while the object lives.
    engine::Ref<T> ref = object;
    auto t = Tweens::To<V>([ref, get] { return get(*ref.Get()); }, [ref, set](V v) { set(*ref.Get(), v); }, end, duration);
    t->SetTarget(engine::Ref<engine::Object>(ref.Get()));
    return t;
}

// A tween of a progress 0 → 1 whose start step captures the object's start state in `state`.
template <class T, class State, class Start, class Apply>
std::shared_ptr<Tweener> Progress(const engine::Ref<T>& object, double duration, std::shared_ptr<State> state,
                                  Start start, Apply apply) {
    engine::Ref<T> ref = object;
    // The getter doubles as the start step: reading the start value captures the object's state
    // and reports progress 0. Both callbacks hold the same state pointer, which keeps the state
    // alive as long as either of them exists.
    auto t = Tweens::To<double>(
        [ref, state, start] {
            start(*ref.Get(), *state);
            return 0.0;
        },
        [ref, state, apply](double e) { apply(*ref.Get(), *state, e); }, 1.0, duration);
    t->SetTarget(engine::Ref<engine::Object>(ref.Get()));
    return t;
}

float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

std::mt19937& ShakeRandom() {
    // Made at first use with a random seed; SeedShakeRandom can replace its sequence later.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Uniform in [lo, hi).
float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(ShakeRandom()); }

Vector3 Normalised(Vector3 v) {
    const float len = Length(v);
    // A vector too short to divide by, or one whose length is NaN, becomes the x axis, so callers
    // get a unit direction even then.
    if (!(len > 1e-6f)) return {1, 0, 0};
    return {v.x / len, v.y / len, v.z / len};
}

// One token of typed text: a code point, or with rich text a whole markup tag.
struct Token {
    // A half-open byte range into the string that was tokenised. The token holds no text, so it
    // has meaning only together with that same string.
    std::size_t begin, end;
    bool tag;
};

std::vector<Token> Tokens(const std::string& s, bool richText) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == '<') {
            const std::size_t close = s.find('>', i + 1);
            const std::size_t reopen = s.find('<', i + 1);
            // A tag needs at least one character between the brackets and no other '<' before the
            // '>'. "<b>Hi" gives one tag and two characters; in "a<b" or "<>" the bracket counts
            // as an ordinary character.
            if (close != std::string::npos && close > i + 1 && (reopen == std::string::npos || reopen > close)) {
                out.push_back({i, close + 1, true});
                i = close + 1;
                continue;
            }
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with their lead
        // byte; splitting them would put broken text on screen.
        std::size_t next = i + 1;
        while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
        out.push_back({i, next, false});
        i = next;
    }
    return out;
}

}  // namespace

std::shared_ptr<Tweener> MovePath(const engine::Ref<engine::Transform>& transform, std::vector<Vector3> points,
                                  double duration, bool world) {
    Require(transform, "MovePath");
    struct State {
        std::vector<Vector3> points;  // the start, then the path's points
        std::vector<float> lengths;   // running length at each point
    };
    auto state = std::make_shared<State>();
    state->points = std::move(points);
    return Progress(
        transform, duration, state,
        [world](engine::Transform& t, State& s) {
            // The empty lengths mark a path not started yet. If the start step runs again, the
            // first start position is kept and not inserted a second time.
            if (s.lengths.empty()) {
                s.points.insert(s.points.begin(), world ? t.position() : t.localPosition());
                float total = 0;
                s.lengths.push_back(0);
                // A start at (0, 0, 0) with points (3, 4, 0) and (3, 10, 0) gives the running
                // lengths 0, 5, 11.
                for (std::size_t i = 1; i < s.points.size(); ++i) {
                    total += Length(s.points[i] - s.points[i - 1]);
                    s.lengths.push_back(total);
                }
            }
        },
        [world](engine::Transform& t, State& s, double e) {
            if (s.points.empty()) return;
            // The last point is the default and stands for e at or beyond 1, so an overshooting
            // ease does not run past the path's end.
            Vector3 p = s.points.back();
            const float total = s.lengths.back();
            // Also covers a path with no points or no length: its total is 0, so the segment
            // search below, which needs a second entry, is not reached.
            if (e <= 0 || total <= 0) {
                p = e >= 1 ? s.points.back() : s.points.front();
            } else if (e < 1) {
                // Progress is measured by distance, so long segments take proportionally longer.
                // With lengths 0, 5, 11 and e = 0.5, the target is 5.5: the search stops at i = 2,
                // f is 0.5 / 6, and the point is (3, 4.5, 0).
                const double at = e * total;
                std::size_t i = 1;
                while (i + 1 < s.lengths.size() && s.lengths[i] < at) ++i;
                const double seg = s.lengths[i] - s.lengths[i - 1];
                const double f = seg > 0 ? (at - s.lengths[i - 1]) / seg : 1.0;
                const Vector3 a = s.points[i - 1], b = s.points[i];
                p = {static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f),
                     static_cast<float>(a.z + (b.z - a.z) * f)};
            }
            if (world) {
                t.SetPosition(p);
            } else {
                t.SetLocalPosition(p);
            }
        });
}

std::shared_ptr<Tweener> RotateBeyond360(const engine::Ref<engine::Transform>& transform, Vector3 endAngles, double duration,
                                         bool world) {
    Require(transform, "RotateBeyond360");
    // The angles themselves are tweened, so every degree between start and end is passed.
    if (world) {
        // With y going from 0 to 720 under a linear ease, halfway is 360 and the object makes two
        // full turns; a blend between the two rotations would see no difference and stand still.
        return Of(transform, endAngles, duration, [](engine::Transform& t) { return t.eulerAngles(); },
                  [](engine::Transform& t, Vector3 v) { t.SetEulerAngles(v); });
    }
    return Of(transform, endAngles, duration, [](engine::Transform& t) { return t.localEulerAngles(); },
              [](engine::Transform& t, Vector3 v) { t.SetLocalEulerAngles(v); });
}

std::shared_ptr<Tweener> FadeAlpha(const engine::Ref<engine::Graphic>& graphic, float endAlpha, double duration) {
    Require(graphic, "FadeAlpha");
    return Of(graphic, endAlpha, duration, [](engine::Graphic& g) { return g.color().a; },
              [](engine::Graphic& g, float a) {
                  // The colour is read afresh at each step, so red, green and blue changed by
                  // other code during the fade are kept.
                  engine::Color c = g.color();
                  c.a = a;
                  g.SetColor(c);
              });
}

std::shared_ptr<Tweener> FadeAlpha(const engine::Ref<engine::CanvasGroup>& group, float endAlpha, double duration) {
    Require(group, "FadeAlpha");
    return Of(group, endAlpha, duration, [](engine::CanvasGroup& g) { return g.alpha(); },
              [](engine::CanvasGroup& g, float a) { g.SetAlpha(a); });
}

// endScale is the scale to arrive at, not a factor applied to the present one.
std::shared_ptr<Tweener> LocalScale(const engine::Ref<engine::Transform>& transform, Vector3 endScale, double duration) {
    Require(transform, "LocalScale");
    return Of(transform, endScale, duration, [](engine::Transform& t) { return t.localScale(); },
              [](engine::Transform& t, Vector3 v) { t.SetLocalScale(v); });
}

std::shared_ptr<Tweener> SliderValue(const engine::Ref<engine::Slider>& slider, float endValue, double duration, bool) {
    Require(slider, "SliderValue");
    return Of(slider, endValue, duration, [](engine::Slider& s) { return s.value(); },
              [](engine::Slider& s, float v) { s.SetValue(v); });
}

std::shared_ptr<Tweener> SizeDelta(const engine::Ref<engine::RectTransform>& rect, engine::Vector2 endSize, double duration,
                                   bool) {
    Require(rect, "SizeDelta");
    return Of(rect, endSize, duration, [](engine::RectTransform& r) { return r.sizeDelta(); },
              [](engine::RectTransform& r, engine::Vector2 v) { r.SetSizeDelta(v); });
}

// Affects shakes built afterwards, since a built shake already holds its keyframes. To repeat a
// sequence, seed again and build the same shakes with the same arguments in the same order, as
// each one advances the shared generator.
void SeedShakeRandom(std::uint32_t seed) { ShakeRandom().seed(seed); }

// Lays out a list of offsets that swing from side to side, then moves the transform through them
// in straight lines, relative to the local position captured at the start.
std::shared_ptr<Tweener> ShakePosition(const engine::Ref<engine::Transform>& transform, double duration, float strength,
                                       int vibrato, float randomness, bool snapping, bool fadeOut) {
    Require(transform, "ShakePosition");
    struct State {
        bool started = false;
        Vector3 start;
        std::vector<Vector3> offsets;  // the keyframes, 0 at both ends
    };
    // The keyframes are drawn now, so that a seeded generator gives the same shake every time.
    auto state = std::make_shared<State>();
    // The number of swings is vibrato times duration: 10 over 0.5 seconds gives n = 5, so six
    // keyframes with four between the zero ends. An infinite or NaN duration counts as 0 swings.
    const double swings = std::isfinite(duration) ? std::round(std::max(0, vibrato) * std::max(0.0, duration)) : 0;
    // The lower bound leaves at least one keyframe between the two ends; the upper one limits the
    // list's size and keeps the cast to int in range.
    const int n = static_cast<int>(std::clamp(swings, 2.0, 10000.0));
    // Maps 0 to 180 onto 0 to 1. At 0 each swing is the exact reverse of the one before; larger
    // values mix in more of a random direction.
    const float spread = std::clamp(std::isfinite(randomness) ? randomness : 0.0f, 0.0f, 180.0f) / 180.0f;
    const float s = std::isfinite(strength) ? std::abs(strength) : 0.0f;
    Vector3 dir = Normalised({Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)});
    state->offsets.push_back({0, 0, 0});
    for (int k = 1; k < n; ++k) {
        // With fadeOut and n = 5 the amplitudes are 0.8, 0.6, 0.4 and 0.2 of the strength.
        const float amplitude = fadeOut ? static_cast<float>(n - k) / static_cast<float>(n) : 1.0f;
        const Vector3 o{dir.x * s * amplitude, dir.y * s * amplitude, dir.z * s * amplitude};
        state->offsets.push_back(snapping ? Vector3{std::round(o.x), std::round(o.y), std::round(o.z)} : o);
        // Turn about half a circle, give or take the randomness.
        dir = Normalised({-dir.x + spread * Uniform(-1, 1), -dir.y + spread * Uniform(-1, 1), -dir.z + spread * Uniform(-1, 1)});
    }
    state->offsets.push_back({0, 0, 0});
    return Progress(
        transform, duration, state,
        [](engine::Transform& t, State& st) {
            // A repeated start keeps the first position, so a restart in mid-shake does not take a
            // displaced position as home.
            if (!st.started) {
                st.started = true;
                st.start = t.localPosition();
            }
        },
        [snapping](engine::Transform& t, State& st, double e) {
            // Keyframes are evenly spaced in progress: with six offsets, e = 0.5 gives 2.5,
            // halfway between offsets 2 and 3.
            const double at = std::clamp(e, 0.0, 1.0) * static_cast<double>(st.offsets.size() - 1);
            // At e = 1 the index would be the last offset, with none after it; the limit gives i =
            // 4 and f = 1 for six offsets.
            const std::size_t i = std::min(static_cast<std::size_t>(at), st.offsets.size() - 2);
            const double f = at - static_cast<double>(i);
            const Vector3 a = st.offsets[i], b = st.offsets[i + 1];
            // Built from the captured start rather than the current position, so the offsets do
            // not add up from step to step.
            Vector3 p{static_cast<float>(st.start.x + a.x + (b.x - a.x) * f), static_cast<float>(st.start.y + a.y + (b.y - a.y) * f),
                      static_cast<float>(st.start.z + a.z + (b.z - a.z) * f)};
            if (snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
            // Returns to the exact start, undoing the rounding that snapping has just applied to
            // it.
            if (e >= 1) p = st.start;
            t.SetLocalPosition(p);
        });
}

// Replaces the start text by the end text from left to right, one character at a time. With start
// "abcde", end "Hello" and e = 0.5, two of five characters are shown and the result is "Hecde".
std::string TypedText(const std::string& start, const std::string& end, double e, bool richText) {
    const std::vector<Token> to = Tokens(end, richText);
    std::size_t visible = 0;
    // Tags take no share of the progress, so markup does not slow the typing.
    for (const Token& t : to) visible += t.tag ? 0 : 1;
    const double clamped = std::isfinite(e) ? std::clamp(e, 0.0, 1.0) : 0.0;
    // Returned whole, which adds closing tags after the last character and drops whatever a longer
    // start text still had left.
    if (clamped >= 1) return end;
    const std::size_t shown = std::min(visible, static_cast<std::size_t>(std::floor(clamped * static_cast<double>(visible))));
    // The end text up to its `shown`-th character, with the tags that stand before the next one.
    std::string out;
    std::size_t count = 0;
    for (const Token& t : to) {
        // Stops at the next character, not at the count, so tags in between are taken in:
        // "<b>Hi</b>" with one character shown yields "<b>H".
        if (!t.tag && count == shown) break;
        out.append(end, t.begin, t.end - t.begin);
        if (!t.tag) ++count;
    }
    // Then the start text from its `shown`-th character on.
    const std::vector<Token> from = Tokens(start, richText);
    count = 0;
    for (const Token& t : from) {
        // Tags of the start text that stand before the cut are dropped with the characters there.
        // A start text no longer than `shown` adds no characters.
        if (count >= shown) out.append(start, t.begin, t.end - t.begin);
        if (!t.tag) ++count;
    }
    return out;
}

std::shared_ptr<Tweener> TypeText(const engine::Ref<engine::Text>& text, std::string endText, double duration, bool richText) {
    Require(text, "TypeText");
    struct State {
        bool started = false;
        std::string start;
        std::string end;
    };
    auto state = std::make_shared<State>();
    state->end = std::move(endText);
    return Progress(
        text, duration, state,
        [](engine::Text& t, State& st) {
            if (!st.started) {
                // A separate flag is needed because the start text may itself be empty. Later
                // steps build from this captured text, not from what is displayed, so progress can
                // also run backwards.
                st.started = true;
                st.start = t.text();
            }
        },
        [richText](engine::Text& t, State& st, double e) { t.SetText(TypedText(st.start, st.end, e, richText)); });
}

}  // namespace mw::tween

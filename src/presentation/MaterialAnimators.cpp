/*
 * Start fetches the renderer or material that Update then changes every frame. Both scrollers
 * reach the material through Target(), which asks the renderer again on each call, while the
 * colour animator keeps the reference it took in Start. When that lookup gives null, Update skips
 * the frame. SetField offers a name to the component's own fields first and hands it to the base
 * class when none of them handled it.
 */
#include "presentation/MaterialAnimators.h"

#include <algorithm>
#include <cmath>

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "presentation/ArtistFields.h"

namespace Framework {

namespace {

float Lerp01(float a, float b, float k) { return a + (b - a) * std::clamp(k, 0.0f, 1.0f); }

}  // namespace

void ScrollMaterialUVBase::Start() {
    _renderer = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    if (!_renderer) {
        SetEnabled(false);
        return;
    }
    if (isOffsetXRandom) originX = engine::Random::value();
    if (isOffsetYRandom) originY = engine::Random::value();
    // Random_X is the full width of the spread, half to each side: speed 2 with Random_X 1 draws
    // from 1.5 to 2.5. The result overwrites the configured speed.
    if (Random_X != 0) scrollSpeed_X = engine::Random::Range(scrollSpeed_X - Random_X / 2, scrollSpeed_X + Random_X / 2);
    if (Random_Y != 0) scrollSpeed_Y = engine::Random::Range(scrollSpeed_Y - Random_Y / 2, scrollSpeed_Y + Random_Y / 2);
}

float ScrollMaterialUVBase::Fraction(double a) { return static_cast<float>(a - std::trunc(a)); }

engine::Material* ScrollMaterialUVBase::Target() const {
    engine::Renderer* r = _renderer.Get();
    return r != nullptr ? r->material() : nullptr;
}

bool ScrollMaterialUVBase::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("scrollSpeed_X", scrollSpeed_X)("Random_X", Random_X)("scrollSpeed_Y", scrollSpeed_Y)("Random_Y", Random_Y);
    f("originX", originX)("isOffsetXRandom", isOffsetXRandom)("originY", originY)("isOffsetYRandom", isOffsetYRandom);
    return f.handled ? f.ok : Component::SetField(name, value);
}

void ScrollMaterialUV_ForArtist::Update() {
    engine::Material* m = Target();
    if (m == nullptr) return;
    // The product stays in double until Fraction has cut off the whole part, so a long running
    // time does not cost precision in the small remainder. At 10.5 seconds, speed 0.5 and origin 0
    // give 5.25, hence an offset of 0.25.
    const double t = engine::Time::time();
    m->SetMainTextureOffset({Fraction(t * scrollSpeed_X + originX), Fraction(t * scrollSpeed_Y + originY)});
}

void ShiftMaterialColor_ForArtist::Start() {
    engine::Renderer* r = GetComponent<engine::Renderer>();
    if (r == nullptr) {
        SetEnabled(false);
        return;
    }
    // The shift is centred on the configured offsetTime: a randomTime of 4 moves it by -2 to 2.
    if (randomTime > 0) offsetTime += engine::Random::Range(0.0f, randomTime) - randomTime / 2;
    targetMat = engine::Ref<engine::Material>(r->material());
}

void ShiftMaterialColor_ForArtist::Update() {
    engine::Material* m = targetMat.Get();
    if (m == nullptr) return;
    offsetTime += engine::Time::deltaTime();
    const float k = curve.Evaluate(offsetTime);
    // Lerp01 clamps k, so a curve value of 1.2 gives exactly h1 and s1 and never leaves the
    // configured range.
    engine::Color c = engine::Color::HSVToRGB(Lerp01(h0, h1, k), Lerp01(s0, s1, k), v, true);
    c.a = Lerp01(a0, a1, k);
    m->SetMainColor(c);
}

bool ShiftMaterialColor_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("curve", curve)("h0", h0)("h1", h1)("s0", s0)("s1", s1)("v", v)("a0", a0)("a1", a1);
    f("offsetTime", offsetTime)("randomTime", randomTime);
    return f.handled ? f.ok : Component::SetField(name, value);
}

}  // namespace Framework

namespace Kiv {

void ScrollMaterialUV_ForArtist_New::Update() {
    engine::Material* m = Target();
    if (m == nullptr) return;
    // The origin is written again each frame while the flag is set, so scrolling resumes from
    // there once it is cleared.
    if (isResetPosition) {
        m->SetMainTextureOffset({originX, originY});
        return;
    }
    const engine::Vector2 now = m->mainTextureOffset();
    const float dt = engine::Time::deltaTime();
    m->SetMainTextureOffset({Fraction(now.x + static_cast<double>(scrollSpeed_X) * dt),
                             Fraction(now.y + static_cast<double>(scrollSpeed_Y) * dt)});
}

bool ScrollMaterialUV_ForArtist_New::SetField(std::string_view name, const nlohmann::json& value) {
    FieldSetter f{name, value};
    f("isResetPosition", isResetPosition);
    return f.handled ? f.ok : ScrollMaterialUVBase::SetField(name, value);
}

}  // namespace Kiv

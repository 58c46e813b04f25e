/*
 * Works out one scale factor from the screen size and the chosen mode, and hands it to the root
 * canvas on the same object. ScaleFor does the arithmetic and changes nothing, while Handle reads
 * the current screen and applies the result. The setters keep out values that would make the
 * divisions and logarithms meaningless, so ScaleFor can divide by its settings without checking
 * them.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Canvas.h"
#include "engine/Screen.h"
#include "engine/ui/FieldValues.h"

namespace engine {

namespace {
// False for NaN and infinity as well as for zero and below.
bool Positive(float v) { return std::isfinite(v) && v > 0; }
}  // namespace

void CanvasScaler::SetScaleFactor(float v) {
    if (Positive(v)) scaleFactor_ = v;
}
void CanvasScaler::SetReferenceResolution(Vector2 v) {
    if (Positive(v.x) && Positive(v.y)) referenceResolution_ = v;
}
void CanvasScaler::SetMatchWidthOrHeight(float v) {
    // Infinities are clamped to an end of the range, but NaN would come out of std::clamp as NaN.
    if (!std::isnan(v)) match_ = std::clamp(v, 0.0f, 1.0f);
}
void CanvasScaler::SetReferencePixelsPerUnit(float v) {
    if (Positive(v)) referencePixelsPerUnit_ = v;
}
void CanvasScaler::SetFallbackScreenDPI(float v) {
    if (Positive(v)) fallbackScreenDPI_ = v;
}
void CanvasScaler::SetDefaultSpriteDPI(float v) {
    if (Positive(v)) defaultSpriteDPI_ = v;
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
    switch (mode_) {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor_;
        case ScaleMode::ConstantPhysicalSize:
            return fallbackScreenDPI_ / defaultSpriteDPI_;
        case ScaleMode::ScaleWithScreenSize:
            break;
    }
    // How many times larger the screen is than the reference, per axis: 1600 x 600 against 800 x
    // 600 gives w = 2 and h = 1.
    const float w = screen.x / referenceResolution_.x;
    const float h = screen.y / referenceResolution_.y;
    float scale = 1.0f;
    switch (matchMode_) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            // With w = 2, h = 0.5 and a match of 0.5 the logarithms are 1 and -1, the blend is 0
            // and the scale 1.
            const float logBlend = std::log2(w) + (std::log2(h) - std::log2(w)) * match_;
            scale = std::exp2(logBlend);
            break;
        }
        case ScreenMatchMode::Expand:
            // The smaller ratio leaves the canvas at least as large as the reference on both axes;
            // Shrink takes the larger one, so it is at most that large.
            scale = std::min(w, h);
            break;
        case ScreenMatchMode::Shrink:
            scale = std::max(w, h);
            break;
    }
    // A screen with a zero side leads to a scale of 0 or NaN here, which must not reach the
    // canvas.
    return Positive(scale) ? scale : 1.0f;
}

void CanvasScaler::Handle() {
    Canvas* canvas = GetComponent<Canvas>();
    // Nested canvases and world-space canvases keep the scale they have.
    if (canvas == nullptr || !canvas->isRootCanvas() || canvas->renderMode() == RenderMode::WorldSpace) return;
    canvas->SetScaleFactor(ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}));
    canvas->SetReferencePixelsPerUnit(referencePixelsPerUnit_);
}

bool CanvasScaler::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "uiScaleMode" || name == "screenMatchMode") {
        // The range is checked as long long, before narrowing to int, so a huge number cannot wrap
        // round into a valid mode.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 2) return false;
        const int v = value.get<int>();
        if (name == "uiScaleMode") {
            mode_ = static_cast<ScaleMode>(v);
        } else {
            matchMode_ = static_cast<ScreenMatchMode>(v);
        }
        return true;
    }
    if (name == "referenceResolution") {
        Vector2 v;
        if (!fields::Vec2(value, v)) return false;
        // Checked here because the setter would drop a bad value silently, while a field has to
        // report it as refused.
        if (!Positive(v.x) || !Positive(v.y)) return false;
        referenceResolution_ = v;
        return true;
    }
    using Set = void (CanvasScaler::*)(float);
    static const std::pair<std::string_view, Set> kNumbers[] = {
        {"scaleFactor", &CanvasScaler::SetScaleFactor},
        {"matchWidthOrHeight", &CanvasScaler::SetMatchWidthOrHeight},
        {"referencePixelsPerUnit", &CanvasScaler::SetReferencePixelsPerUnit},
        {"fallbackScreenDPI", &CanvasScaler::SetFallbackScreenDPI},
        {"defaultSpriteDPI", &CanvasScaler::SetDefaultSpriteDPI}};
    for (const auto& [field, set] : kNumbers) {
        if (name != field) continue;
        float v;
        if (!fields::Float(value, v)) return false;
        (this->*set)(v);
        return true;
    }
    return UIBehaviour::SetField(name, value);
}

}  // namespace engine

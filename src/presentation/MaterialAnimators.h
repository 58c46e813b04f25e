// Texture scrolling and colour cycles on the material copy of the own renderer.
//
// The scrollers move the "_MainTex" offset at a constant speed per axis, keeping only the part
// after the whole number (with the sign of the value, so a negative speed gives offsets in
// (-1, 0]). ScrollMaterialUV_ForArtist reads the offset off the game clock, so equal settings
// scroll in step; ScrollMaterialUV_ForArtist_New adds to the offset the material already has, or
// holds it at the origin while isResetPosition is set. Random start offsets and speed spreads
// are drawn once, at start. ShiftMaterialColor_ForArtist cycles the main colour through a hue,
// saturation and alpha range along a curve. Without a renderer each of them disables itself.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

namespace Framework {

// The fields and start-up both scrollers share.
class ScrollMaterialUVBase : public engine::Component {
public:
    float scrollSpeed_X = 0;
    float Random_X = 0;
    float scrollSpeed_Y;
    float Random_Y = 0;
    float originX = 0;
    bool isOffsetXRandom = false;
    float originY = 0;
    bool isOffsetYRandom = false;
    engine::Ref<engine::Renderer> _renderer;

    void Start() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    // a - trunc(a): the part after the whole number, with the sign of a.
    static float Fraction(double a);

protected:
    explicit ScrollMaterialUVBase(float defaultSpeedY) : scrollSpeed_Y(defaultSpeedY) {}
    // The material copy to scroll; null once the renderer is gone.
    engine::Material* Target() const;
};

class ScrollMaterialUV_ForArtist : public ScrollMaterialUVBase {
    KIV_TYPE(ScrollMaterialUV_ForArtist, engine::Component, "Framework.ScrollMaterialUV_ForArtist")

    ScrollMaterialUV_ForArtist() : ScrollMaterialUVBase(0.5f) {}
    void Update() override;
};

class ShiftMaterialColor_ForArtist : public engine::Component {
    KIV_TYPE(ShiftMaterialColor_ForArtist, engine::Component, "Framework.ShiftMaterialColor_ForArtist")

    engine::AnimationCurve curve;
    float h0 = 0, h1 = 0;
    float s0 = 0, s1 = 0;
    float v = 0;
    float a0 = 0, a1 = 0;
    engine::Ref<engine::Material> targetMat;
    float offsetTime = 0;
    float randomTime = 0;

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

}  // namespace Framework

namespace Kiv {

class ScrollMaterialUV_ForArtist_New : public Framework::ScrollMaterialUVBase {
    KIV_TYPE(ScrollMaterialUV_ForArtist_New, engine::Component, "Kiv.ScrollMaterialUV_ForArtist_New")

    ScrollMaterialUV_ForArtist_New() : ScrollMaterialUVBase(0) {}

    bool isResetPosition = false;

    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

}  // namespace Kiv

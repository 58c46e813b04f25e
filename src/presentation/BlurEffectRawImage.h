// A popup's blurred background: on a raw-image element that a popup places directly under one of
// the interface root's five top layers ("UIROOT": "POPUP", "POPUPTOP", "NOTIFY", "NOTIFYTOP",
// "TOP", lowest first). Each time it is enabled it waits until its popup is the topmost visible
// thing, has the interface camera's BlurEffect take one snapshot and shows it, tinted by one
// material that every raw image shares. A child "_emptyRayCastImg" catches touches on the
// element's area and 150 units around it. Missing pieces skip the steps that need them: without
// "UIROOT" every popup counts as topmost, without a camera tagged "UICamera" nothing is shown.
// Main thread only.
#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "presentation/BlurEffect.h"

namespace Kiv {

class BlurEffectRawImage : public engine::Component {
    KIV_TYPE(BlurEffectRawImage, engine::Component, "Kiv.BlurEffectRawImage")

    static constexpr int kLayerCount = 5;
    static const std::array<std::string, kLayerCount> UIROOTOneChildsName;
    static constexpr const char* kBlurShader = "Hidden/SeparableGlassBlur_BlitMultiTap";
    static constexpr const char* kTintShader = "kiv/ui/ui_photo_blureffectrt";

    // The material every raw image shows the snapshot through; null before the first raw image
    // woke with the tint shader known.
    static engine::Material* rawImgMaterial();

    // True when nothing visible lies above the element's popup (see the layer rules above).
    bool doYouSeeMe() const;
    // Whether `t` counts as visible: active, inside three screens around the screen, not scaled
    // to nothing and not faded out by its own canvas group.
    bool goIsActive(const engine::Transform* t) const;

    engine::Camera* uiCamera() const { return uiCamera_.Get(); }
    void SetUiCamera(engine::Camera* camera) { uiCamera_ = engine::Ref<engine::Camera>(camera); }
    BlurEffect* uiCameraBlurEffectComp() const { return uiCameraBlurEffectComp_.Get(); }
    engine::RawImage* rawImage() const { return rawImage_.Get(); }
    bool isWaiting() const { return iwaitBlur.IsRunning(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    float screenW = 1280;
    float screenH = 720;
    float uiResolutionHeight = 720;
    int ToRTSizePer = 4;
    float ToBlurSpread = -1;
    float TintAmt = 0.25f;
    int Toiterations = 3;
    engine::Color Color{0, 0, 0, 1};

private:
    engine::Wait WaitBlurStep();
    void ShowResult();

    engine::Ref<engine::RectTransform> selfRectTransform_;
    engine::Ref<engine::RawImage> rawImage_;
    engine::Ref<engine::Camera> uiCamera_;
    engine::Ref<BlurEffect> uiCameraBlurEffectComp_;
    engine::RoutineHandle iwaitBlur;
    int waitStage_ = 0;
    std::array<engine::Ref<engine::Transform>, kLayerCount> UIROOTOneChilds;
    std::map<int, int> UIROOTOneChildsSiblingWithIndex;
    engine::Rect screenRect{};
    engine::Ref<engine::Canvas> mainUICanvas;
};

}  // namespace Kiv

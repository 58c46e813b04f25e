// Scales a root canvas to the screen: a constant pixel size, a reference resolution matched by
// width, height or a blend of the two, or a constant physical size. The user-interface phase
// applies it every frame before the canvas takes the screen. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class CanvasScaler : public UIBehaviour {
    KIV_TYPE(CanvasScaler, UIBehaviour, "Engine.UI.CanvasScaler")

    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode() const { return mode_; }
    void SetUiScaleMode(ScaleMode m) { mode_ = m; }
    // ConstantPixelSize: the canvas's scale factor.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float v);
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 v);
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void SetScreenMatchMode(ScreenMatchMode m) { matchMode_ = m; }
    // 0 matches width, 1 height; in between the blend is taken on a logarithmic scale, so that
    // halving one side and doubling the other cancel out.
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float v);
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v);
    // ConstantPhysicalSize: the screen's dots per inch (the headless screen has none of its own)
    // and the sprites' dots per inch.
    float fallbackScreenDPI() const { return fallbackScreenDPI_; }
    void SetFallbackScreenDPI(float v);
    float defaultSpriteDPI() const { return defaultSpriteDPI_; }
    void SetDefaultSpriteDPI(float v);

    // The scale factor this scaler gives for a screen of that size.
    float ScaleFor(Vector2 screen) const;
    // Sets the scale factor and reference pixels per unit of the canvas on the object.
    void Handle();

    // "uiScaleMode", "screenMatchMode" (integers), "scaleFactor", "matchWidthOrHeight",
    // "referencePixelsPerUnit", "fallbackScreenDPI", "defaultSpriteDPI" (numbers),
    // "referenceResolution" ([x, y]).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    ScaleMode mode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1.0f;
    Vector2 referenceResolution_{800, 600};
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0.0f;
    float referencePixelsPerUnit_ = 100.0f;
    float fallbackScreenDPI_ = 96.0f;
    float defaultSpriteDPI_ = 96.0f;
};

}  // namespace engine

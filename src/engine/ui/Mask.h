// Masks: a mask clips the graphics below it to the rectangle of its object (and can hide its own
// graphic); a rect mask does the same without needing a graphic. Both clip raycasts: a pointer
// outside the mask's rectangle hits nothing below it. Drawing is data: each maskable graphic
// records the clip rectangle on its renderer. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

// The rectangle of a component's object in the space of the root canvas above it (or of the
// object itself without a canvas): the box around its four corners.
Rect RectInCanvasSpace(const UIBehaviour& c);

class MaskBase : public UIBehaviour, public IRaycastFilter {
    KIV_TYPE(MaskBase, UIBehaviour, "Engine.UI.MaskBase")

    // The mask's rectangle in the space of the root canvas above it.
    Rect CanvasRect() const { return RectInCanvasSpace(*this); }
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

    void OnEnable() override { MarkGraphicsBelow(); }
    void OnDisable() override { MarkGraphicsBelow(); }
    void OnRectTransformDimensionsChange() override { MarkGraphicsBelow(); }

private:
    void MarkGraphicsBelow();
};

// A mask with showMaskGraphic off culls the graphic of its own object (it still takes raycasts).
class Mask : public MaskBase {
    KIV_TYPE(Mask, MaskBase, "Engine.UI.Mask")

    // Whether the graphic on the mask's own object is drawn.
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool v);

    // "showMaskGraphic" (boolean); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    bool showMaskGraphic_ = true;
};

class RectMask2D : public MaskBase {
    KIV_TYPE(RectMask2D, MaskBase, "Engine.UI.RectMask2D")
};

}  // namespace engine

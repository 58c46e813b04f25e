// Graphic elements that change what an element hits or how it repeats its texture:
//   ImagePolygon  an image hit only inside the outline of the 2D polygon collider on its object
//                 (points in the local space of its rectangle, collider offset not applied);
//   EmptyRaycast  draws nothing and sets no material, but catches pointer events in its
//                 rectangle (a transparent blocker or a larger touch area);
//   TiledImage    a raw image repeating a square power-of-two texture at one texel per local unit
//                 whenever its rectangle is resized.
// Main thread only.
#pragma once

#include <vector>

#include "engine/Image.h"
#include "engine/PolygonCollider2D.h"
#include "engine/ui/Graphic.h"

namespace Framework {

class ImagePolygon : public engine::Image, public engine::IRaycastFilter {
    KIV_TYPE(ImagePolygon, engine::Image, "Framework.ImagePolygon")

    // The object's ImagePolygon, added when missing; null for a missing object.
    static ImagePolygon* Get(engine::SceneObject* go);
    // Even-odd crossing test, half-open in y: a point on a lower edge is in, on an upper edge out.
    static bool ContainsPoint(const std::vector<engine::Vector2>& points, engine::Vector2 p);

    // False without a collider (or with fewer than three points); the image's own alpha test is
    // not used.
    bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;

    void Awake() override;

private:
    engine::Ref<engine::PolygonCollider2D> _collider;
};

}  // namespace Framework

class EmptyRaycast : public engine::MaskableGraphic {
    KIV_TYPE(EmptyRaycast, engine::MaskableGraphic, "EmptyRaycast")

protected:
    void UpdateGeometry() override {}
    void UpdateMaterial() override {}
};

class TiledImage : public engine::RawImage {
    KIV_TYPE(TiledImage, engine::RawImage, "TiledImage")

    // More than 0 and a power of two.
    static bool Get2Flag(int number) { return number > 0 && (number & (number - 1)) == 0; }

    void OnRectTransformDimensionsChange() override;
};

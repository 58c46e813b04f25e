/*
 * Decides whether a screen point hits a polygon outline, and keeps a tiled picture's texture scale
 * in step with its rectangle. For the polygon, the point is brought into the local space of the
 * rectangle and the outline's edges to its right are counted. For the tiles, each change of
 * dimensions recomputes the texture coordinates from the new size.
 */
#include "ui/widgets/HitShapes.h"

#include <string>

#include "core/CLogger.h"
#include "engine/RectTransformUtility.h"
#include "ui/widgets/WidgetFinders.h"

namespace Framework {

ImagePolygon* ImagePolygon::Get(engine::SceneObject* go) { return widgets::GetOrAdd<ImagePolygon>(go); }

void ImagePolygon::Awake() {
    engine::Image::Awake();
    // The one place the collider is looked up, so a collider added to the object after Awake is
    // not used.
    _collider = engine::Ref<engine::PolygonCollider2D>(GetComponent<engine::PolygonCollider2D>());
}

bool ImagePolygon::ContainsPoint(const std::vector<engine::Vector2>& points, engine::Vector2 p) {
    bool inside = false;
    const std::size_t n = points.size();
    // The edge runs from the previous point to the current one, and starting j at the last point
    // closes the outline. With no points j wraps around, but the loop body does not run.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const engine::Vector2 a = points[i], b = points[j];
        // The two y ranges are half-open, so a corner shared by two edges is not counted twice,
        // and a horizontal edge fails both, which keeps the division from having a zero divisor.
        // For the square (0,0) (10,0) (10,10) (0,10) and the point (5,5), the edge at x = 10 flips
        // the result (5 < 10) and the one at x = 0 does not, so the point is in.
        if (((p.y >= a.y && p.y < b.y) || (p.y < a.y && p.y >= b.y)) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

bool ImagePolygon::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const {
    const engine::PolygonCollider2D* collider = _collider.Get();
    const engine::RectTransform* rt = rectTransform();
    if (collider == nullptr || rt == nullptr || collider->points().size() < 3) return false;
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local);
    return ContainsPoint(collider->points(), local);
}

}  // namespace Framework

void TiledImage::OnRectTransformDimensionsChange() {
    engine::RawImage::OnRectTransformDimensionsChange();
    const engine::Texture* tex = texture();
    const engine::RectTransform* rt = rectTransform();
    if (tex == nullptr || rt == nullptr) return;
    // Repeat mode is needed because the coordinates go above 1: a 512 by 256 rectangle with a 128
    // texel texture gets 4 by 2 tiles. A texture that fails a condition is logged and the old
    // coordinates stay.
    if (tex->wrapMode() == engine::TextureWrapMode::Repeat && tex->width() == tex->height() && Get2Flag(tex->width())) {
        const engine::Rect r = rt->rect();
        SetUvRect({0, 0, r.width / static_cast<float>(tex->width()), r.height / static_cast<float>(tex->height())});
    } else {
        Framework::CLogger::LogError("TiledImage texture no match: " + tex->GetName());
    }
}

/*
 * Mirrors a graphic's mesh, so that a picture of one half or quarter fills the whole rectangle.
 * ModifyMesh takes the mesh as a plain triangle list, squeezes it towards the left or bottom edge,
 * or both, and appends reflected copies about the rectangle's centre. Sliced images go through a
 * variant that treats borders apart; tiled and filled images pass unchanged.
 */
#include "ui/widgets/UIMirror.h"

#include <nlohmann/json.hpp>

#include "core/ObjectPool.h"
#include "engine/Image.h"
#include "ui/widgets/WidgetFinders.h"

namespace Framework {

namespace {

using engine::UIVertex;

// Compares the squared distance, so points less than about 0.00001 units apart count as one.
bool SamePosition(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < 1e-10f;
}

// Reads three vertices from i on, which must exist. It finds triangles with two coinciding
// corners, not three distinct corners on one line.
bool Degenerate(const std::vector<UIVertex>& v, std::size_t i) {
    return SamePosition(v[i].position, v[i + 1].position) || SamePosition(v[i + 1].position, v[i + 2].position) ||
           SamePosition(v[i].position, v[i + 2].position);
}

// Room for `more` vertices beyond the current length; the content is unchanged.
void MakeRoom(std::vector<UIVertex>& verts, std::size_t more) {
    if (verts.capacity() < verts.size() + more) verts.reserve(verts.size() + more);
}

}  // namespace

UIMirror* UIMirror::Get(engine::SceneObject* go) { return widgets::GetOrAdd<UIMirror>(go); }
UIMirror* UIMirror::GetFrom(engine::SceneObject* container, const std::optional<std::string>& path) {
    return widgets::GetOrAddUnder<UIMirror>(container, path);
}

void UIMirror::SetMirrorType(MirrorType type) {
    if (type == m_MirrorType) return;
    m_MirrorType = type;
    if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

engine::RectTransform* UIMirror::rectTransform() {
    // Looked up on first use and kept; while the result is null, the next call searches again.
    if (!m_RectTransform) m_RectTransform = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
    return m_RectTransform.Get();
}

bool UIMirror::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "mirrorType") {
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 2) return false;
        // Written directly, without the mesh rebuild that SetMirrorType asks for.
        m_MirrorType = static_cast<MirrorType>(value.get<int>());
        return true;
    }
    return BaseMeshEffect::SetField(name, value);
}

void UIMirror::SetNativeSize() {
    auto* image = dynamic_cast<engine::Image*>(graphic());
    const engine::Sprite* sprite = image != nullptr ? image->activeSprite() : nullptr;
    engine::RectTransform* rt = rectTransform();
    if (sprite == nullptr || rt == nullptr) return;
    const float ppu = image->pixelsPerUnit();
    const float w = sprite->rect().width / ppu;
    const float h = sprite->rect().height / ppu;
    // With both anchors at the same point, the size delta is the size itself and no longer depends
    // on the parent's size.
    rt->SetAnchorMax(rt->anchorMin());
    switch (m_MirrorType) {
        // A 100 by 40 sprite at 2 pixels per unit is 50 by 20 units: Horizontal gives 100 by 20,
        // Quarter 100 by 40.
        case MirrorType::Horizontal: rt->SetSizeDelta({w * 2, h}); break;
        case MirrorType::Vertical: rt->SetSizeDelta({w, h * 2}); break;
        case MirrorType::Quarter: rt->SetSizeDelta({w * 2, h * 2}); break;
    }
    image->SetVerticesDirty();
}

void UIMirror::ModifyMesh(engine::VertexBuffer& buffer) {
    if (!IsActive()) return;
    engine::Graphic* g = graphic();
    if (g == nullptr) return;
    auto* image = dynamic_cast<engine::Image*>(g);
    if (image != nullptr && (image->type() == engine::Image::Type::Tiled || image->type() == engine::Image::Type::Filled)) return;

    ListPool<UIVertex>& pool = ListPool<UIVertex>::Instance();
    std::unique_ptr<std::vector<UIVertex>> verts = pool.Get();
    buffer.GetUIVertexStream(*verts);
    const engine::Rect r = g->GetPixelAdjustedRect();
    if (image != nullptr && image->type() == engine::Image::Type::Sliced) {
        DrawSliced(*verts, *image, r);
    } else {
        DrawSimple(*verts, verts->size(), r);
    }
    // The list already contains the squeezed original along with its copies, so the buffer must be
    // emptied or the unsqueezed mesh would be drawn as well.
    buffer.Clear();
    buffer.AddUIVertexTriangleStream(*verts);
    pool.Dispose(std::move(verts));
}

// Moves points halfway to the left or bottom edge. With r.x = -50 and width 100, x = 50 goes to 0
// and x = -50 stays, which leaves the right half free for the copy.
void UIMirror::DrawSimple(std::vector<UIVertex>& verts, std::size_t count, const engine::Rect& r) const {
    const bool x = m_MirrorType != MirrorType::Vertical;
    const bool y = m_MirrorType != MirrorType::Horizontal;
    for (std::size_t i = 0; i < count; ++i) {
        engine::Vector3& p = verts[i].position;
        if (x) p.x = (p.x + r.x) * 0.5f;
        if (y) p.y = (p.y + r.y) * 0.5f;
    }
    Mirror(verts, count, r);
}

// Expects count to be the full length of the list, since the second Quarter pass reads the first
// pass's copies right behind the originals. Only positions change, so texture coordinates are
// mirrored with the shape; one reflection also reverses the winding of a triangle.
void UIMirror::Mirror(std::vector<UIVertex>& verts, std::size_t count, const engine::Rect& r) const {
    const engine::Vector2 c = r.center();
    auto appendMirrored = [&verts, c](std::size_t n, bool alongX) {
        for (std::size_t i = 0; i < n; ++i) {
            // Copied out before push_back, which may move the list's storage.
            UIVertex v = verts[i];
            if (alongX) {
                v.position.x = 2 * c.x - v.position.x;
            } else {
                v.position.y = 2 * c.y - v.position.y;
            }
            verts.push_back(v);
        }
    };
    switch (m_MirrorType) {
        case MirrorType::Horizontal:
            MakeRoom(verts, count);
            appendMirrored(count, true);
            break;
        case MirrorType::Vertical:
            MakeRoom(verts, count);
            appendMirrored(count, false);
            break;
        case MirrorType::Quarter:
            MakeRoom(verts, count * 3);
            appendMirrored(count, true);
            // Takes the originals and their horizontal copies together: 6 vertices become 12, then
            // 24, hence the room for three more sets.
            appendMirrored(count * 2, false);
            break;
    }
}

void UIMirror::DrawSliced(std::vector<UIVertex>& verts, const engine::Image& image, const engine::Rect& r) const {
    if (!image.hasBorder()) {
        DrawSimple(verts, verts.size(), r);
        return;
    }
    const float ppu = image.pixelsPerUnit();
    const engine::Vector4 raw = image.activeSprite()->border();
    float left = raw.x / ppu, bottom = raw.y / ppu, right = raw.z / ppu, top = raw.w / ppu;
    // Borders wider than the rectangle shrink in proportion, as the sliced mesh's own do.
    if (left + right != 0 && left + right > r.width) {
        // Borders of 60 and 60 in a width of 100 give k = 100 / 120, so both become 50.
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top != 0 && bottom + top > r.height) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const engine::Vector2 c = r.center();
    const bool x = m_MirrorType != MirrorType::Vertical;
    const bool y = m_MirrorType != MirrorType::Horizontal;
    auto scale = [](float& v, float border, float size, float centre, float origin) {
        // A border beyond half the size would cross the mirror line, so points from the centre on
        // are pulled onto it. Triangles that lose their extent this way are removed below.
        if (border > size * 0.5f && v >= centre) {
            v = centre;
        } else if (v >= border) {
            v = (v + origin) * 0.5f;
        }
    };
    for (UIVertex& v : verts) {
        // Left and bottom are the borders that stay in view; right and top matter just for the
        // shrinking above, as the far side is a reflection of the near one.
        if (x) scale(v.position.x, left, r.width, c.x, r.x);
        if (y) scale(v.position.y, bottom, r.height, c.y, r.y);
    }
    // Pieces squeezed to nothing are dropped: the last triangle takes the place of each.
    std::size_t end = verts.size() - verts.size() % 3;
    for (std::size_t i = 0; i + 2 < end;) {
        if (Degenerate(verts, i)) {
            // The index stays put, because the triangle moved in from the end has not been tested
            // yet. With 12 vertices and the second triangle degenerate, end drops to 9 and
            // vertices 9 to 11 move to 3 to 5.
            end -= 3;
            for (std::size_t k = 0; k < 3; ++k) verts[i + k] = verts[end + k];
        } else {
            i += 3;
        }
    }
    // Cut before mirroring: the copies are appended at the end, and leftovers there would be drawn
    // and would shift what the second Quarter pass reads.
    verts.resize(end);
    Mirror(verts, end, r);
}

}  // namespace Framework

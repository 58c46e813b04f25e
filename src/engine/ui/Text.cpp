/*
 * Holds the text's settings, marks what a change makes stale, and turns generator output into mesh
 * quads. Each setter invalidates the vertices, and also the layout where the preferred size may
 * change. Both the mesh and the layout queries build their settings in GetGenerationSettings, so
 * they measure by the same rules. The generator answers in pixels, and every result is divided by
 * pixelsPerUnit to return to local units.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/ui/FieldValues.h"

namespace engine {

Text::Text() { SetColor({0.196f, 0.196f, 0.196f, 1}); }

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFont(Font* f) {
    if (font_.Get() == f) return;
    font_ = Ref<Font>(f);
    SetAllDirty();
}

void Text::SetFontSize(int v) {
    // Clamping comes before the comparison, so asking for 5000 when the size is already 1000 marks
    // nothing dirty.
    v = std::clamp(v, 0, 1000);
    if (v == fontSize_) return;
    fontSize_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFontStyle(FontStyle v) {
    fontStyle_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetLineSpacing(float v) {
    if (!std::isfinite(v) || v == lineSpacing_) return;
    lineSpacing_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetSupportRichText(bool v) {
    if (v == richText_) return;
    richText_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetAlignment(TextAnchor v) {
    if (v == alignment_) return;
    alignment_ = v;
    // Alignment moves lines inside the rectangle but leaves the preferred width and height alone,
    // so no layout pass is requested.
    SetVerticesDirty();
}

void Text::SetAlignByGeometry(bool v) {
    if (v == alignByGeometry_) return;
    alignByGeometry_ = v;
    SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode v) {
    if (v == horizontalOverflow_) return;
    horizontalOverflow_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode v) {
    if (v == verticalOverflow_) return;
    verticalOverflow_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

float Text::pixelsPerUnit() const {
    // Nested canvases draw at their root's scale.
    const Canvas* c = canvas();
    return c != nullptr ? c->rootCanvas()->scaleFactor() : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.color = color();
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.scaleFactor = pixelsPerUnit();
    s.fontStyle = fontStyle_;
    s.textAnchor = alignment_;
    s.alignByGeometry = alignByGeometry_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    // The extents stay in local units, since the generator multiplies them by scaleFactor itself.
    s.generationExtents = extents;
    if (const RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    return s;
}

Font* Text::BuiltinFont() {
    static std::unique_ptr<Font> font;
    // The font is made on first use and made again if it was destroyed in the meantime. The static
    // pointer owns it, so callers must not delete it.
    if (!font || font->IsDestroyed()) font = std::make_unique<Font>("Builtin", std::vector<std::uint8_t>{});
    return font.get();
}

float Text::preferredWidth() const {
    const float ppu = pixelsPerUnit();
    // Zero extents do no harm here because the width query never wraps.
    return layoutGenerator_.GetPreferredWidth(text_, GetGenerationSettings({0, 0})) / ppu;
}

float Text::preferredHeight() const {
    const float ppu = pixelsPerUnit();
    // Only the width matters: it decides where lines wrap, while the height query ignores the
    // vertical extent.
    return layoutGenerator_.GetPreferredHeight(text_, GetGenerationSettings({GetPixelAdjustedRect().width, 0})) / ppu;
}

void Text::OnPopulateMesh(VertexBuffer& buffer) {
    buffer.Clear();
    // The buffer is already cleared, so removing the font also removes the old mesh.
    if (!font_) return;
    const Rect r = rectTransform()->rect();
    const TextGenerationSettings settings = GetGenerationSettings(r.size());
    generator_.Populate(text_, settings);
    const auto& verts = generator_.verts();
    // With a font set, the generator adds the trailing four even for an empty string, so n cannot
    // go negative.
    const int n = static_cast<int>(verts.size()) - 4;  // the trailing four are no character
    const float unitsPerPixel = 1.0f / pixelsPerUnit();
    // On a pixel-perfect canvas the text moves by what snapping its reference corner takes.
    const int anchor = static_cast<int>(alignment_);
    // Anchors count row by row from the upper left, so % 3 is the column and / 3 the row. Anchor 5
    // is column 2, row 1 and takes xMax and yMax; only the bottom row uses yMin.
    const Vector2 reference{anchor % 3 == 2 ? r.xMax() : r.xMin(), anchor / 3 == 2 ? r.yMin() : r.yMax()};
    const Vector2 offset = PixelAdjustPoint(reference) - reference;
    UIVertex quad[4];
    for (int i = 0; i < n; ++i) {
        UIVertex v = verts[static_cast<std::size_t>(i)];
        // At a scale factor of 2, a vertex at pixel 30 lands at local 15.
        v.position = v.position * unitsPerPixel;
        v.position.x += offset.x;
        v.position.y += offset.y;
        quad[i & 3] = v;
        // The generator emits four vertices per unit, so every fourth one completes a quad. Markup
        // and blanks pass through as quads without area.
        if ((i & 3) == 3) buffer.AddUIVertexQuad(quad);
    }
}

bool Text::SetField(std::string_view name, const nlohmann::json& value) {
    auto integer = [&](int max, auto apply) {
        // The range is checked in 64 bits before narrowing: 4294967296 read straight into an int
        // could wrap to 0 and be accepted.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > max) return false;
        apply(value.get<int>());
        return true;
    };
    if (name == "text") {
        if (!value.is_string()) return false;
        SetText(value.get<std::string>());
        return true;
    }
    if (name == "font") {
        if (!value.is_string()) return false;
        const std::string wanted = value.get<std::string>();
        if (wanted == "builtin") {
            SetFont(BuiltinFont());
            return true;
        }
        for (const auto& f : AssetStore::FindAll<Font>()) {
            // The first loaded font with this name wins; an unknown name fails and keeps the
            // current font.
            if (f && f->GetName() == wanted) {
                SetFont(f.Get());
                return true;
            }
        }
        return false;
    }
    if (name == "fontSize") return integer(1000, [&](int v) { SetFontSize(v); });
    if (name == "fontStyle") return integer(3, [&](int v) { SetFontStyle(static_cast<FontStyle>(v)); });
    if (name == "alignment") return integer(8, [&](int v) { SetAlignment(static_cast<TextAnchor>(v)); });
    if (name == "horizontalOverflow") {
        return integer(1, [&](int v) { SetHorizontalOverflow(static_cast<HorizontalWrapMode>(v)); });
    }
    if (name == "verticalOverflow") return integer(1, [&](int v) { SetVerticalOverflow(static_cast<VerticalWrapMode>(v)); });
    if (name == "lineSpacing") {
        float v;
        if (!fields::Float(value, v)) return false;
        SetLineSpacing(v);
        return true;
    }
    if (name == "richText" || name == "alignByGeometry") {
        if (!value.is_boolean()) return false;
        name == "richText" ? SetSupportRichText(value.get<bool>()) : SetAlignByGeometry(value.get<bool>());
        return true;
    }
    return MaskableGraphic::SetField(name, value);
}

}  // namespace engine

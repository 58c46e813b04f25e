// The text layout behind the text element. There is no glyph rasteriser: every character has a
// fixed advance by class, so layouts are plain numbers that tests can assert.
//
// Metrics, for a character of size s pixels (the font size times the scale factor, or a size
// tag's value times it):
//   - advance: s for wide characters (CJK ideographs and syllables, full-width forms, and every
//     character outside the basic plane, which scripts write as a surrogate pair), s / 2 for
//     everything else, the blank included; bold and italic do not change advances;
//   - a glyph's quad spans its advance and stands s tall on the line's baseline;
//   - a line is 1.2 × (largest size on it) high and its baseline lies that largest size below its
//     top; lines follow each other at that height times the line spacing; an empty line takes the
//     settings' font size.
// Output contract: four vertices for every UTF-16 unit of the laid-out lines, in text order, in
// the order upper-left, upper-right, lower-right, lower-left, plus four trailing vertices.
// Markup (colour, size, bold and italic tags, the rest of a quad tag), line breaks and the second
// unit of a surrogate pair draw nothing (their four vertices coincide at the pen). A quad tag
// (<quad ... size=S width=W ... />) is a box S tall and S × W wide at its first character.
// Wrapping breaks after blanks and before or after wide characters (a word longer than the line
// breaks where it overflows); with vertical truncation, lines that do not fit the height, and all
// lines after them, yield no vertices, and so does everything past 16,249 units (a text mesh
// holds at most 65,000 vertices). Horizontal alignment measures a line without its trailing
// blanks, or by its drawn glyphs with align-by-geometry. Without a font nothing is laid out.
// Positions are pixels relative to the pivot of a box of the generation extents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Font.h"
#include "engine/Math.h"
#include "engine/ui/Layout.h"
#include "engine/ui/VertexBuffer.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    Ref<Font> font;
    Color color = Color::Black();
    int fontSize = 14;          // local units
    float lineSpacing = 1.0f;
    bool richText = true;
    float scaleFactor = 1.0f;   // pixels per local unit
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 generationExtents{};  // local units
    Vector2 pivot{0.5f, 0.5f};
};

struct UILineInfo {
    int startCharIdx = 0;  // UTF-16 index of the line's first unit
    float height = 0;      // pixels
    float topY = 0;        // pixels, relative to the pivot
};

struct UICharInfo {
    Vector2 cursorPos{};  // pen position (x) on the line's top (y)
    float charWidth = 0;
};

class TextGenerator {
public:
    // Lays out `text` (UTF-8). False, with nothing laid out, when the settings have no font.
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    void Invalidate();

    const std::vector<UIVertex>& verts() const { return verts_; }
    int vertexCount() const { return static_cast<int>(verts_.size()); }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<UICharInfo>& characters() const { return chars_; }
    // Laid-out units (the vertex count over four, less the trailing quad).
    int characterCountVisible() const { return vertexCount() > 0 ? vertexCount() / 4 - 1 : 0; }
    // The box around the drawn glyphs, in pixels.
    Rect rectExtents() const { return extents_; }

    // In pixels: the widest line without wrapping; the height of all lines wrapped to the
    // settings' width (with horizontal wrapping) and not truncated. 0 without a font.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    // The text as UTF-16 units (malformed UTF-8 bytes become U+FFFD), as the layout indexes it.
    static std::u16string ToUtf16(std::string_view text);

private:
    std::vector<UIVertex> verts_;
    std::vector<UILineInfo> lines_;
    std::vector<UICharInfo> chars_;
    Rect extents_{};
};

}  // namespace engine

/*
 * Lays text out in three passes and emits four vertices for each UTF-16 code unit it places.
 * ToUtf16 decodes the input, Parser turns it into one Unit per code unit while applying rich text,
 * and BreakLines groups the units into measured lines. Populate then picks the lines that fit,
 * aligns them around the pivot and writes quads, while the preferred-size queries stop after the
 * lines. Widths come from fixed proportions of the font size, not from glyph data. All sizes after
 * parsing are in pixels, with scaleFactor already applied.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

// Glyph and Quad draw something. Blank only advances, Newline ends a line, and Markup and Trail
// (the second half of a surrogate pair) take a place without width.
enum class Kind { Glyph, Blank, Markup, Quad, Newline, Trail };

// One entry per UTF-16 code unit, so an index into the units is also an index into the converted
// text.
struct Unit {
    Kind kind = Kind::Markup;
    float advance = 0;
    float size = 0;  // height of a glyph or quad box, pixels
    Color color{};
    bool wide = false;
};

constexpr float kLineHeight = 1.2f;  // line height over the largest size on the line
// Slack for rounding, so that text exactly as wide or as tall as its area still fits.
constexpr float kEpsilon = 1e-3f;
// One text mesh holds at most this many units (65,000 vertices with the trailing four): the rest
// of a longer text is cut like lines that do not fit.
constexpr int kMaxUnits = 16249;

// These characters advance by the full font size instead of half of it, and lines may break on
// either side of them.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c > 0xFFFF;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Color> ParseColor(const std::string& v) {
    if (!v.empty() && v[0] == '#' && (v.size() == 7 || v.size() == 9)) {
        float ch[4] = {0, 0, 0, 1};
        // Reads two hex digits per channel: "#FF8000" gives 1, 128/255 (about 0.502) and 0. With
        // six digits the loop stops before alpha, which keeps its preset 1.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            const int hi = Hex(v[i + 1]), lo = Hex(v[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color{ch[0], ch[1], ch[2], ch[3]};
    }
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"black", {0, 0, 0, 1}},       {"white", {1, 1, 1, 1}},         {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},    {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},      {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.647f, 0, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}}};
    for (const auto& n : kNames) {
        // Names match exactly, so "Red" is not a colour.
        if (v == n.name) return n.color;
    }
    return std::nullopt;
}

std::optional<float> ParseNumber(const std::string& v) {
    if (v.empty()) return std::nullopt;
    std::size_t dots = 0;
    for (char c : v) {
        if (c == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            // Signs and exponents are refused here, so "-5" and "1e3" are not numbers and no size
            // can be negative.
            return std::nullopt;
        }
    }
    if (dots > 1 || v == ".") return std::nullopt;
    const double d = std::strtod(v.c_str(), nullptr);
    // The cap also keeps an endless run of digits from turning into infinity.
    if (!std::isfinite(d) || d > 1e5) return std::nullopt;
    return static_cast<float>(d);
}

// The value after `key` in a quad tag, up to the next blank or '/'.
std::optional<float> QuadAttribute(const std::string& tag, const std::string& key) {
    std::size_t at = 0;
    while ((at = tag.find(key, at)) != std::string::npos) {
        // The key has to follow a blank, so "size=" inside a longer attribute name such as
        // "xsize=" is passed over.
        if (at > 0 && tag[at - 1] == ' ') {
            std::size_t end = at + key.size();
            while (end < tag.size() && tag[end] != ' ' && tag[end] != '/' && tag[end] != '>') ++end;
            const std::string value = tag.substr(at + key.size(), end - at - key.size());
            // A percentage is no size: it counts as 0, as the rich-text widgets read it.
            if (value.size() > 1 && value.back() == '%' && ParseNumber(value.substr(0, value.size() - 1))) return 0.0f;
            // The first matching key decides. If its value cannot be read, the caller falls back
            // to its default.
            return ParseNumber(value);
        }
        at += key.size();
    }
    return std::nullopt;
}

// Walks the text once, keeping the open colours and sizes on stacks. The last entry of each
// applies to the next character, and a closing tag uncovers the one before it.
class Parser {
public:
    Parser(const std::u16string& text, const TextGenerationSettings& s)
        : text_(text), scale_(s.scaleFactor > 0 ? s.scaleFactor : 1.0f), rich_(s.richText) {
        // The base colour and size sit at the bottom of the stacks. Closing tags never remove
        // them, so back() is always valid.
        colors_.push_back(s.color);
        sizes_.push_back(static_cast<float>(std::max(s.fontSize, 0)) * scale_);
    }

    std::vector<Unit> Run() {
        std::vector<Unit> units(text_.size());
        std::size_t i = 0;
        while (i < text_.size()) {
            const char16_t c = text_[i];
            if (rich_ && c == u'<') {
                if (std::size_t len = Tag(i, units[i]); len > 0) {
                    // The rest of the tag becomes markup, so every code unit keeps its own entry.
                    // When Tag returns 0, the '<' falls through and is drawn like any other
                    // character.
                    for (std::size_t k = 1; k < len; ++k) units[i + k] = Mark();
                    i += len;
                    continue;
                }
            }
            Unit& u = units[i];
            u.color = colors_.back();
            u.size = sizes_.back();
            if (c == u'\n') {
                u.kind = Kind::Newline;
            } else if (c == u' ' || c == u'\t') {
                u.kind = Kind::Blank;
                u.advance = u.size / 2;
            } else if (IsHigh(c) && i + 1 < text_.size() && IsLow(text_[i + 1])) {
                u.kind = Kind::Glyph;
                u.wide = true;
                // The first half of the pair carries the whole width; the second stays at zero so
                // that the character is not counted twice.
                u.advance = u.size;
                units[i + 1] = Mark();
                units[i + 1].kind = Kind::Trail;
                i += 2;
                continue;
            } else {
                u.kind = Kind::Glyph;
                u.wide = IsWide(c);
                u.advance = u.wide ? u.size : u.size / 2;
            }
            ++i;
        }
        return units;
    }

private:
    Unit Mark() const {
        Unit u;
        u.kind = Kind::Markup;
        u.color = colors_.back();
        u.size = sizes_.back();
        return u;
    }

    // The length of the tag at i (0 when there is none) with its effect applied; `first` becomes
    // the unit of its first character.
    std::size_t Tag(std::size_t i, Unit& first) {
        const std::size_t close = text_.find(u'>', i);
        // Without a closing '>' the '<' is ordinary text.
        if (close == std::u16string::npos) return 0;
        std::string tag;
        // Other characters become '?' one for one, which keeps positions in the copy equal to
        // positions in the text.
        for (std::size_t k = i; k <= close; ++k) tag += text_[k] < 128 ? static_cast<char>(text_[k]) : '?';
        const std::size_t len = close - i + 1;
        auto value = [&](std::string_view prefix) -> std::optional<std::string> {
            // A tag with an empty value, such as "<color=>", does not match and ends up drawn as
            // text.
            if (tag.size() <= prefix.size() + 1 || tag.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
            return tag.substr(prefix.size(), tag.size() - prefix.size() - 1);
        };
        // The mark is provisional: if the tag is refused below, Run overwrites its fields.
        first = Mark();
        if (auto v = value("<color=")) {
            auto c = ParseColor(*v);
            // Refusals return before either stack changes, so a malformed tag has no effect on
            // what follows.
            if (!c) return 0;
            colors_.push_back(*c);
        } else if (tag == "</color>") {
            // Only the base entry is left, so this closing tag has no opener and is shown
            // literally.
            if (colors_.size() < 2) return 0;
            colors_.pop_back();
        } else if (auto v = value("<size=")) {
            auto n = ParseNumber(*v);
            if (!n) return 0;
            // Tag sizes are scaled like the font size: "<size=20>" at scale 2 pushes 40 pixels.
            sizes_.push_back(*n * scale_);
        } else if (tag == "</size>") {
            if (sizes_.size() < 2) return 0;
            sizes_.pop_back();
        } else if (tag == "<b>" || tag == "<i>") {
            // The depth only tells whether a later closing tag has an opener; advances are the
            // same in bold and italic.
            ++(tag == "<b>" ? bold_ : italic_);
        } else if (tag == "</b>" || tag == "</i>") {
            int& depth = tag == "</b>" ? bold_ : italic_;
            if (depth == 0) return 0;
            --depth;
        } else if (tag.rfind("<quad", 0) == 0 && (tag[5] == ' ' || tag[5] == '/' || tag[5] == '>')) {
            // The inherited size is already in pixels, so it is divided by the scale before the
            // common multiplication. Width is a ratio of the size: size=20 width=1.5 at scale 2
            // makes a box 40 high that advances 60.
            const float size = QuadAttribute(tag, "size=").value_or(sizes_.back() / scale_) * scale_;
            const float width = QuadAttribute(tag, "width=").value_or(1.0f);
            first.kind = Kind::Quad;
            first.size = size;
            first.advance = size * width;
        } else {
            return 0;
        }
        // Taken after the effect, so a colour tag's own unit already carries the new colour.
        first.color = colors_.back();
        return len;
    }

    const std::u16string& text_;
    float scale_;
    bool rich_;
    std::vector<Color> colors_;
    std::vector<float> sizes_;
    int bold_ = 0, italic_ = 0;
};

bool Ink(const Unit& u) { return u.kind == Kind::Glyph || u.kind == Kind::Quad; }

struct Line {
    int start = 0, end = 0;  // [start, end)
    float width = 0;         // up to the end of its last drawn unit
    float inkLeft = 0, inkRight = 0;
    float maxSize = 0;
};

// Splits the units into consecutive ranges that together cover all of them, then measures each
// range. Wrapping prefers the last break opportunity and cuts inside a word only when the line has
// none.
std::vector<Line> BreakLines(const std::vector<Unit>& units, bool wrap, float maxWidth, float fallbackSize) {
    std::vector<Line> lines;
    const int n = static_cast<int>(units.size());
    int lineStart = 0, lastBreak = -1;
    float pen = 0;
    auto close = [&](int end) {
        lines.push_back({lineStart, end});
        lineStart = end;
        lastBreak = -1;
    };
    for (int i = 0; i < n; ++i) {
        const Unit& u = units[static_cast<std::size_t>(i)];
        if (u.kind == Kind::Newline) {
            // The newline belongs to the line it ends, so "a\n" gives the ranges [0, 2) and [2,
            // 2), the second one empty.
            close(i + 1);
            pen = 0;
            continue;
        }
        if (u.wide && i > lineStart) lastBreak = i;
        // Only drawn units cause a wrap; blanks may run past the edge without starting a new line.
        if (wrap && Ink(u) && pen + u.advance > maxWidth + kEpsilon) {
            bool ink = false;
            for (int k = lineStart; k < i && !ink; ++k) ink = Ink(units[static_cast<std::size_t>(k)]);
            // A line with nothing drawn yet is not broken. A character wider than the whole area
            // therefore stays on its line instead of leaving an empty one above it.
            if (ink) {
                const int at = lastBreak > lineStart && lastBreak <= i ? lastBreak : i;
                close(at);
                pen = 0;
                // Units after the break move to the new line, so the pen restarts with their
                // widths. At size 10 and width 20, "aa bb" overflows at the last b (20 + 5): the
                // break is at index 3, the pen restarts at 5 and ends at 10.
                for (int k = at; k < i; ++k) pen += units[static_cast<std::size_t>(k)].advance;
            }
        }
        pen += u.advance;
        if (u.kind == Kind::Blank) lastBreak = i + 1;
        // For a surrogate pair the break goes after the trailing half, so the pair is never split
        // over two lines.
        if (u.wide) lastBreak = i + 1 + (i + 1 < n && units[static_cast<std::size_t>(i + 1)].kind == Kind::Trail ? 1 : 0);
    }
    // Closes the last line unconditionally, so even empty text has one line and a preferred
    // height.
    close(n);
    for (Line& line : lines) {
        float x = 0;
        bool any = false;
        for (int k = line.start; k < line.end; ++k) {
            const Unit& u = units[static_cast<std::size_t>(k)];
            if (Ink(u)) {
                if (!any) line.inkLeft = x;
                any = true;
                line.inkRight = x + u.advance;
                // Leading blanks count towards the width through x, but trailing ones do not, as
                // only drawn units update it.
                line.width = x + u.advance;
                line.maxSize = std::max(line.maxSize, u.size);
            }
            x += u.advance;
        }
        // A line with nothing drawn takes the base font size, so blank lines keep their height.
        if (!any) line.maxSize = fallbackSize;
    }
    return lines;
}

struct Laid {
    std::vector<Unit> units;
    std::vector<Line> lines;
};

Laid Layout(std::string_view text, const TextGenerationSettings& s, bool wrap, float maxWidth) {
    Laid out;
    const std::u16string u16 = TextGenerator::ToUtf16(text);
    out.units = Parser(u16, s).Run();
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    out.lines = BreakLines(out.units, wrap, maxWidth, static_cast<float>(std::max(s.fontSize, 0)) * scale);
    return out;
}

// The distance from one line's top to the next: size 10 with spacing 1 gives 12 pixels.
float Pitch(const Line& l, float spacing) { return l.maxSize * kLineHeight * spacing; }

}  // namespace

// Each malformed byte becomes U+FFFD, so bad input is replaced instead of stopping the conversion.
std::u16string TextGenerator::ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b <= 0xF4) {
            len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            bool ok = i + len <= text.size();
            // The mask keeps the lead byte's payload: 5 bits for two bytes, 4 for three and 3 for
            // four.
            char32_t v = b & (0x3F >> (len - 1));
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto c = static_cast<unsigned char>(text[i + k]);
                ok = (c & 0xC0) == 0x80;
                v = (v << 6) | (c & 0x3F);
            }
            // The smallest code point that needs this length; anything lower is an overlong form
            // and is refused.
            const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
            } else {
                // Only the lead byte is skipped, so a valid character right after a broken
                // sequence is still read.
                len = 1;
            }
        }
        i += len;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            // U+1F600 leaves 0xF600 after the subtraction, which splits into 0xD83D and 0xDE00.
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void TextGenerator::Invalidate() {
    verts_.clear();
    lines_.clear();
    chars_.clear();
    extents_ = {};
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
    // Old results go first, so a call without a font leaves empty lists, not the previous text.
    Invalidate();
    if (!s.font) return false;
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    const float W = s.generationExtents.x * scale;
    const float H = s.generationExtents.y * scale;
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const Laid laid = Layout(text, s, wrap, W);

    // Lines that fit.
    std::size_t visible = 0;
    float textHeight = 0;
    for (const Line& l : laid.lines) {
        const float h = l.maxSize * kLineHeight;
        // The fit test uses the plain line height, while the running total includes the spacing.
        // At size 10, spacing 1 and H 30, two lines reach 24 and a third would need 36, so it and
        // all later lines are dropped.
        if (s.verticalOverflow == VerticalWrapMode::Truncate && textHeight + h > H + kEpsilon) break;
        textHeight += Pitch(l, s.lineSpacing);
        ++visible;
    }
    const int anchor = static_cast<int>(s.textAnchor);
    // Columns map to 0, 0.5 and 1, the share of the spare width placed left of the line; rows do
    // the same for the spare height above the text.
    const float hAlign = (anchor % 3) * 0.5f;
    const float vAlign = (anchor / 3) * 0.5f;
    // Positions are relative to the pivot: with pivot 0.5 and W 100 the left edge is -50.
    const float xMin = -s.pivot.x * W;
    const float yMax = (1 - s.pivot.y) * H;
    // With H 100, text height 24 and middle alignment, the text starts 38 below the top edge. Text
    // taller than the area makes the spare height negative, so it sticks out evenly at both ends.
    float top = yMax - (H - textHeight) * vAlign;

    auto quad = [&](float x0, float y0, float x1, float y1, Color c, bool ink) {
        const Color32 c32 = Color32::From(c);
        // The corners run from the top left through top right and bottom right to bottom left, and
        // the texture coordinates must keep the same order.
        const Vector3 corners[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
        const Vector4 uvs[4] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
        for (int k = 0; k < 4; ++k) {
            UIVertex v;
            v.position = corners[k];
            v.color = c32;
            v.uv0 = ink ? uvs[k] : Vector4{};
            verts_.push_back(v);
        }
        if (ink) {
            // All zeros means nothing has been drawn yet. Merging with that empty rectangle would
            // stretch the extents to the origin.
            if (extents_.width == 0 && extents_.height == 0 && extents_.x == 0 && extents_.y == 0) {
                extents_ = Rect::MinMax(x0, y0, x1, y1);
            } else {
                extents_ = Rect::MinMax(std::min(extents_.xMin(), x0), std::min(extents_.yMin(), y0),
                                        std::max(extents_.xMax(), x1), std::max(extents_.yMax(), y1));
            }
        }
    };

    float endX = xMin, endY = yMax;
    Color endColor = s.color;
    int budget = kMaxUnits;
    for (std::size_t li = 0; li < visible && budget > 0; ++li) {
        const Line& l = laid.lines[li];
        // Units of all sizes on a line share this baseline, set by the largest, so smaller text
        // lines up at the bottom.
        const float baseline = top - l.maxSize;
        const float lineWidth = s.alignByGeometry ? l.inkRight - l.inkLeft : l.width;
        // Geometric alignment subtracts inkLeft so that the first drawn unit, not a leading blank,
        // meets the aligned edge.
        float x = xMin + (W - lineWidth) * hAlign - (s.alignByGeometry ? l.inkLeft : 0.0f);
        lines_.push_back({l.start, l.maxSize * kLineHeight, top});
        // The budget counts every unit, markup and blanks included, because each one costs four
        // vertices.
        for (int k = l.start; k < l.end && budget > 0; ++k, --budget) {
            const Unit& u = laid.units[static_cast<std::size_t>(k)];
            chars_.push_back({{x, top}, u.advance});
            if (Ink(u)) {
                quad(x, baseline, x + u.advance, baseline + u.size, u.color, true);
            } else {
                // A quad without area keeps four vertices per unit, so the vertex index divided by
                // 4 remains the text index.
                quad(x, baseline, x, baseline, u.color, false);
            }
            x += u.advance;
            endColor = u.color;
        }
        endX = x;
        endY = baseline;
        top -= Pitch(l, s.lineSpacing);
    }
    // The closing four vertices mark where the pen stopped. They are added even when no line fits,
    // at the area's top left corner.
    quad(endX, endY, endX, endY, endColor, false);
    return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
    if (!s.font) return 0;
    // Without wrapping the maximum width is not used, so only newlines separate lines. The result
    // is in pixels.
    const Laid laid = Layout(text, s, false, 0);
    float w = 0;
    for (const Line& l : laid.lines) w = std::max(w, s.alignByGeometry ? l.inkRight - l.inkLeft : l.width);
    return w;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
    if (!s.font) return 0;
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    const Laid laid = Layout(text, s, s.horizontalOverflow == HorizontalWrapMode::Wrap, s.generationExtents.x * scale);
    float h = 0;
    // Every line counts here, whatever the vertical overflow mode, so the result is the height the
    // full text asks for.
    for (const Line& l : laid.lines) h += Pitch(l, s.lineSpacing);
    return h;
}

}  // namespace engine

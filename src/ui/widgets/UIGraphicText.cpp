/*
 * Draws text with clickable links and inline sprites that are written as tags in the string. The
 * tag pass, run by SetVerticesDirty and OnEnable, turns links into color tags in m_OutputText and
 * records links and sprites by UTF-16 position. OnPopulateMesh lays that string out and uses the
 * positions as vertex indices to place sprites, box the links and underline them. Sprites go into
 * their own mesh on a UIGraphicTextSprites layer, which Update redraws at intervals. Clicks are
 * tested against the boxes of the last mesh pass.
 */
#include "ui/widgets/UIGraphicText.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <exception>
#include <span>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "core/ColorUtil.h"
#include "core/UIEventUtil.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/CanvasRenderer.h"
#include "ui/widgets/TextLocalization.h"

namespace Kiv {

namespace {

// These pieces are matched literally, with their leading spaces, and in the order name, size,
// width, des. A tag with width before size is not recognised.
constexpr std::string_view kQuadOpen = "<quad name=";
constexpr std::string_view kSize = " size=";
constexpr std::string_view kWidth = " width=";
constexpr std::string_view kDes = " des=";
constexpr std::string_view kQuadClose = " />";
constexpr std::string_view kLinkOpen = "<a href=";
constexpr std::string_view kLinkClose = "</a>";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "\d*\.?\d+%?" starting at `at`, followed by `next`: the number is the run of digits, dots and
// percent signs up to the next character (none of which can start `next`), checked whole.
// Returns the end of the number, or npos.
std::size_t MatchNumber(std::string_view t, std::size_t at, std::string_view next) {
    // For 1.5 the parts are 1 and 5 and both must be digits. The form .5 passes with nothing
    // before the dot, 12. fails for lack of a digit after it, and 1.2.3 fails because the part
    // after the first dot still holds a dot.
    std::size_t end = at;
    while (end < t.size() && (IsDigit(t[end]) || t[end] == '.' || t[end] == '%')) ++end;
    std::string_view n = t.substr(at, end - at);
    // One percent sign is allowed and left out of the digit check only. The returned end still
    // lies behind it, so ReadTagNumber gets to see it.
    if (!n.empty() && n.back() == '%') n.remove_suffix(1);
    const std::size_t dot = n.find('.');
    const std::string_view before = dot == std::string_view::npos ? std::string_view{} : n.substr(0, dot);
    const std::string_view after = dot == std::string_view::npos ? n : n.substr(dot + 1);
    if (after.empty()) return std::string_view::npos;
    for (char c : before) {
        if (!IsDigit(c)) return std::string_view::npos;
    }
    for (char c : after) {
        if (!IsDigit(c)) return std::string_view::npos;
    }
    if (t.substr(end, next.size()) != next) return std::string_view::npos;
    return end;
}

// The des group and the tag's end for a tag whose numbers ended at `at`.
bool MatchTail(std::string_view t, std::size_t desStart, MarkupMatch& m) {
    const std::size_t close = t.find(kQuadClose, desStart + 1);  // (.+?): at least one character
    if (close == std::string_view::npos) return false;
    m.group[3] = t.substr(desStart, close - desStart);
    m.end = close + kQuadClose.size();
    return true;
}

// Leaves m untouched on failure. With name=coin size=big size=24 width=1.5 des=0 the first size is
// refused because big is no number, and the second one matches, which makes the name "coin
// size=big".
bool MatchTagAt(std::string_view t, std::size_t begin, MarkupMatch& m) {
    const std::size_t nameStart = begin + kQuadOpen.size();
    // (.+?) is lazy: the first " size=" after at least one name character that lets the rest match.
    for (std::size_t at = t.find(kSize, nameStart + 1); at != std::string_view::npos; at = t.find(kSize, at + 1)) {
        const std::size_t sizeStart = at + kSize.size();
        const std::size_t sizeEnd = MatchNumber(t, sizeStart, kWidth);
        if (sizeEnd == std::string_view::npos) continue;
        const std::size_t widthStart = sizeEnd + kWidth.size();
        const std::size_t widthEnd = MatchNumber(t, widthStart, kDes);
        if (widthEnd == std::string_view::npos) continue;
        if (!MatchTail(t, widthEnd + kDes.size(), m)) return false;  // no later " />" at all
        m.begin = begin;
        m.group[0] = t.substr(nameStart, at - nameStart);
        m.group[1] = t.substr(sizeStart, sizeEnd - sizeStart);
        m.group[2] = t.substr(widthStart, widthEnd - widthStart);
        return true;
    }
    return false;
}

bool IsLinkValueChar(char c) {
    return c != '>' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f';
}

// UTF-16 length of UTF-8 text, as the text generator counts it.
int Utf16Length(std::string_view s) { return static_cast<int>(engine::TextGenerator::ToUtf16(s).size()); }

// A tag's number, read with "." whatever the process locale. A "%" suffix passes the pattern but
// is no number: it counts as 0 and is reported, so that text from other players never fails a setter.
float ReadTagNumber(std::string_view n, std::string_view tag) {
    if (!n.empty() && n.back() == '%') {
        Framework::CLogger::LogError("UIGraphicText: the sprite tag " + std::string(tag) + " has a percentage where a number belongs; read as 0");
        return 0;
    }
    float v = 0;
    const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
    // The pattern leaves only digits and a dot here, so what can still fail is a value outside the
    // range of float, and that counts as 0 too.
    if (r.ec != std::errc{}) return 0;
    return v;
}

// Clamping comes before scaling so that a channel outside 0 to 1 cannot wrap around in its byte. A
// channel of 0.5 scales to 127.5 and rounds to 128.
engine::Color32 ToColor32(engine::Color c) {
    auto b = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

// Returns the tags in text order and without overlap, since each search starts where the last
// match ended. RunTagPass depends on that order for its running position.
std::vector<MarkupMatch> MatchSpriteTags(std::string_view text) {
    std::vector<MarkupMatch> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t begin = text.find(kQuadOpen, from);
        if (begin == std::string_view::npos) break;
        MarkupMatch m;
        // A start that fails means every later start fails too: its candidates are a subset.
        if (!MatchTagAt(text, begin, m)) break;
        out.push_back(m);
        from = m.end;
    }
    return out;
}

// Group 0 is the link value, group 1 the visible text and group 2 the closing tag. The visible
// text runs to the first closing tag, so links do not nest.
std::vector<MarkupMatch> MatchLinks(std::string_view text) {
    std::vector<MarkupMatch> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t begin = text.find(kLinkOpen, from);
        if (begin == std::string_view::npos) break;
        const std::size_t valueStart = begin + kLinkOpen.size();
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && IsLinkValueChar(text[valueEnd])) ++valueEnd;
        // The value must have at least one character and be followed directly by the closing
        // bracket. Otherwise the start is skipped and the search goes on one character later.
        if (valueEnd == valueStart || valueEnd >= text.size() || text[valueEnd] != '>') {
            from = begin + 1;
            continue;
        }
        const std::size_t close = text.find(kLinkClose, valueEnd + 1);
        // Without a closing tag after this start there is none after a later start either, so the
        // search can stop.
        if (close == std::string_view::npos) break;
        MarkupMatch m;
        m.begin = begin;
        m.end = close + kLinkClose.size();
        m.group[0] = text.substr(valueStart, valueEnd - valueStart);
        m.group[1] = text.substr(valueEnd + 1, close - valueEnd - 1);
        m.group[2] = text.substr(close, kLinkClose.size());
        out.push_back(m);
        from = m.end;
    }
    return out;
}

UIGraphicText::UIGraphicText() = default;

// Rewrites the links as color tags and rebuilds m_HrefInfos on the way, so the call changes state
// besides returning text. Everything outside the links is copied as it is, sprite tags included.
std::string UIGraphicText::GetOutputText() {
    std::string out;
    m_HrefInfos.clear();
    const std::string& t = text();
    std::size_t copy = 0;
    int outLength = 0;  // UTF-16 units in `out`
    for (const MarkupMatch& m : MatchLinks(t)) {
        const std::string_view before(t.data() + copy, m.begin - copy);
        out.append(before);
        outLength += Utf16Length(before);
        const std::string open = "<color=" + HyperLinkTextColor + ">";
        out += open;
        outLength += Utf16Length(open);
        const int linkLength = Utf16Length(m.group[1]);
        HrefInfo info;
        // Each UTF-16 unit counts as four vertices, those of markup included. Two characters, then
        // a 12-unit color tag and a link text of two units give 14 units before the link, so
        // startIndex is 56 and endIndex is 4 * 16 - 1 = 63.
        info.startIndex = 4 * outLength;
        info.endIndex = 4 * (outLength + linkLength) - 1;
        info.name = std::string(m.group[0]);
        m_HrefInfos.push_back(std::move(info));
        out.append(m.group[1]);
        outLength += linkLength;
        out += "</color>";
        // The closing color tag is eight units long. Leaving it out would shift the vertex range
        // of all later links.
        outLength += 8;
        copy = m.end;
    }
    out.append(t, copy, std::string::npos);
    return out;
}

// Reparses on each vertex change, so that the next mesh pass finds an output text, links and
// sprite records that belong together.
void UIGraphicText::SetVerticesDirty() {
    engine::Text::SetVerticesDirty();
    RunTagPass();
}

// Rebuilds the sprite records from the output text and sets each animation back to its first
// frame. The link rewrite has to come first because the sprite positions are counted in the
// rewritten string.
void UIGraphicText::RunTagPass() {
    m_OutputText = GetOutputText();
    listTagInfor_.clear();
    m_AnimIndex.clear();
    m_AnimSpriteTag.clear();
    m_AnimSpriteStep.clear();
    std::size_t counted = 0;
    int index = 0;  // UTF-16 position of `counted`
    for (const MarkupMatch& m : MatchSpriteTags(m_OutputText)) {
        // Only the text since the start of the previous tag is measured, which includes that tag
        // itself. Byte offsets would not do, since a character outside ASCII takes several bytes
        // but one or two UTF-16 units.
        index += Utf16Length(std::string_view(m_OutputText).substr(counted, m.begin - counted));
        counted = m.begin;
        const std::string_view whole = std::string_view(m_OutputText).substr(m.begin, m.end - m.begin);
        const float s = ReadTagNumber(m.group[1], whole);
        const float w = ReadTagNumber(m.group[2], whole);
        std::vector<SpriteTagInfor> frames;
        std::string_view names = m.group[0];
        const EmojiSpriteAsset* atlas = m_spriteGraphic ? m_spriteGraphic->spriteAsset() : nullptr;
        while (true) {
            // The name is a list of frames split at the # sign, so coin#gem gives two. A trailing
            // # adds one more frame with an empty part, because the loop ends only after a part
            // with no # behind it.
            const std::size_t hash = names.find('#');
            const std::string_view part = names.substr(0, hash);
            SpriteTagInfor rec;
            // The first atlas entry whose name contains the part; an empty part is in every name.
            // Without a hit, or without an atlas, the raw part is the name and the frame is empty.
            rec.name = std::string(part);
            rec.isEmptySprite = true;
            if (atlas != nullptr) {
                for (const EmojiSpriteInfo& e : atlas->listSpriteInfor) {
                    if (e.name.find(part) == std::string::npos) continue;
                    rec.name = e.name;
                    m_nameToSpriteDict[e.name] = e.sprite;
                    rec.isEmptySprite = false;
                    break;
                }
            }
            rec.index = index;
            // The width attribute is a factor on the size, so size 24 and width 1.5 give a box 36
            // wide and 24 high.
            rec.size = {s * w, s};
            rec.Length = Utf16Length(whole);
            // A des of exactly 0 marks a plain sprite. With another value the sprite is clickable,
            // and that value is what the click listener receives.
            rec.isButton = m.group[3] != "0";
            rec.des = rec.isButton ? std::string(m.group[3]) : std::string();
            frames.push_back(std::move(rec));
            if (hash == std::string_view::npos) break;
            names.remove_prefix(hash + 1);
        }
        const int p = static_cast<int>(listTagInfor_.size());
        // The shown record is a copy of the first frame. Its position in the list is also the
        // tag's key in the animation maps.
        listTagInfor_.push_back(frames.front());
        m_AnimSpriteTag[p] = std::move(frames);
        m_AnimSpriteStep[p] = 0;
        m_AnimIndex.push_back(p);
    }
}

void UIGraphicText::OnPopulateMesh(engine::VertexBuffer& buffer) {
    buffer.Clear();
    // Old boxes go before the font test, so a text without a font keeps no clickable links from an
    // earlier mesh.
    for (HrefInfo& h : m_HrefInfos) h.boxes.clear();
    if (font() == nullptr) return;
    const engine::Rect r = rectTransform()->rect();
    const engine::TextGenerationSettings settings = GetGenerationSettings(r.size());
    engine::TextGenerator& gen = cachedTextGenerator();
    gen.Populate(m_OutputText, settings);
    const int anchor = static_cast<int>(alignment());
    // Picks the rectangle corner that matches the alignment, read as column from the remainder and
    // row from the quotient. Alignment 8 gives column 2 and row 2, thus xMax and yMin. The
    // distance this point moves when pixel-adjusted then shifts the whole text.
    const engine::Vector2 reference{anchor % 3 == 2 ? r.xMax() : r.xMin(), anchor / 3 == 2 ? r.yMin() : r.yMax()};
    const engine::Vector2 offset = PixelAdjustPoint(reference) - reference;
    std::vector<engine::UIVertex> verts = gen.verts();
    // The quad box of a sprite tag shows no glyph.
    for (const SpriteTagInfor& tag : listTagInfor_) {
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = static_cast<std::size_t>(4 * tag.index + k);
            if (i < verts.size()) verts[i].uv0 = {0, 0, 0, 0};
        }
    }
    // The last four generated vertices are left out, so 12 vertices give two quads. With fewer
    // than four the count is negative and the loop does not run, which is why it is a signed
    // number.
    const int n = static_cast<int>(verts.size()) - 4;
    const float unitsPerPixel = 1.0f / pixelsPerUnit();
    engine::UIVertex quad[4];
    for (int i = 0; i < n; ++i) {
        engine::UIVertex v = verts[static_cast<std::size_t>(i)];
        v.position = v.position * unitsPerPixel;
        if (offset.x != 0 || offset.y != 0) {
            v.position.x += offset.x;
            v.position.y += offset.y;
        }
        quad[i & 3] = v;
        if ((i & 3) == 3) buffer.AddUIVertexQuad(quad);
    }
    // These steps read the finished text vertices from the buffer, already scaled and shifted.
    // AddUnderlines has to stay last, because its quads raise the vertex count and a link beyond
    // the laid-out text would then take them for its own characters.
    CalcQuadTag(buffer.vertices());
    DrawSprite();
    BuildLinkBoxes(buffer);
    AddUnderlines(buffer);
}

// The box grows right and up from the corner. Its vertices are stored as corner, opposite corner,
// right, then up, and DrawSprite, callOnDrawSprite and the click box all depend on that order. A
// result without uv is a box that draws nothing.
InlineSpriteInfor UIGraphicText::PlaceSprite(const SpriteTagInfor& rec, engine::Vector3 corner, bool withAtlas) {
    InlineSpriteInfor info;
    info.textpos = corner;
    info.vertices = {corner, corner + engine::Vector3{rec.size.x, rec.size.y, 0}, corner + engine::Vector3{rec.size.x, 0, 0},
                     corner + engine::Vector3{0, rec.size.y, 0}};
    if (!withAtlas || rec.isEmptySprite) return info;
    const auto found = m_nameToSpriteDict.find(rec.name);
    engine::Sprite* sprite = found != m_nameToSpriteDict.end() ? found->second.Get() : nullptr;
    // A sprite gone with its atlas, or one without a texture, draws like an empty box.
    if (sprite == nullptr || !sprite->texture()) return info;
    engine::Texture2D* tex = sprite->texture().Get();
    if (m_spriteGraphic) m_spriteGraphic->SetMainTexture(tex);
    const engine::Rect r = sprite->rect();
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    // Divides the sprite's pixel rectangle by the texture size, in the same corner order as the
    // vertices. A sprite at x 64 with width 32 in a texture 256 wide runs from 0.25 to 0.375.
    info.uv = std::array<engine::Vector2, 4>{engine::Vector2{r.x / w, r.y / h}, engine::Vector2{(r.x + r.width) / w, (r.y + r.height) / h},
                                             engine::Vector2{(r.x + r.width) / w, r.y / h}, engine::Vector2{r.x / w, (r.y + r.height) / h}};
    // The values stay zero, since DrawSprite works out the real indices from the quad's place in
    // the mesh.
    info.triangles = std::array<int, 6>{};
    info.sprite = engine::Ref<engine::Sprite>(sprite);
    return info;
}

// Entry i of listSprite_ belongs to entry i of listTagInfor_. Placement stops at the first tag
// that does not fit, so the sprite list may be shorter but never has gaps.
void UIGraphicText::CalcQuadTag(const std::vector<engine::UIVertex>& vertices) {
    listSprite_.emplace();
    m_AnimSpriteInfo.clear();
    const long n = static_cast<long>(vertices.size());
    const bool withAtlas = m_spriteGraphic && m_spriteGraphic->spriteAsset() != nullptr;
    for (std::size_t i = 0; i < listTagInfor_.size(); ++i) {
        SpriteTagInfor& rec = listTagInfor_[i];
        // Tags beyond the laid-out text stay unplaced, and so do all later ones.
        const long last = 4L * rec.index + 3;
        // The fourth vertex of the tag's first character anchors the sprite. A tag at index 2
        // reads vertex 11 and therefore needs at least 12 vertices.
        if (last >= n) break;
        const engine::Vector3 corner = vertices[static_cast<std::size_t>(last)].position;
        InlineSpriteInfor placed = PlaceSprite(rec, corner, withAtlas);
        if (rec.isButton) {
            const engine::Vector3 a = placed.vertices[0], b = placed.vertices[1];
            rec.boxe = engine::Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        }
        listSprite_->push_back(std::move(placed));
        if (!withAtlas) continue;
        std::vector<InlineSpriteInfor> frames;
        // All frames share the tag's corner, so Update can swap one in without a new text layout.
        for (const SpriteTagInfor& frame : m_AnimSpriteTag[static_cast<int>(i)]) frames.push_back(PlaceSprite(frame, corner, true));
        m_AnimSpriteInfo[static_cast<int>(i)] = std::move(frames);
    }
    // The child keeps the texture of the last sprite placed: one atlas draws from one texture.
}

// Rebuilds the sprite mesh from listSprite_ and uploads it to the child layer. Without a layer or
// renderer it skips the mesh, but callOnDrawSprite still runs.
void UIGraphicText::DrawSprite() {
    UIGraphicTextSprites* child = m_spriteGraphic.Get();
    if (listSprite_ && child != nullptr) {
        if (!m_spriteCanvasRenderer) m_spriteCanvasRenderer = engine::Ref<engine::CanvasRenderer>(child->canvasRenderer());
    }
    if (listSprite_ && child != nullptr && m_spriteCanvasRenderer) {
        if (!m_spriteMesh) m_spriteMesh = std::make_unique<engine::Mesh>("UIGraphicText sprites");
        drawSpriteVertices.clear();
        drawSpriteUv.clear();
        drawSpriteTriangles.clear();
        // After a text change the records are new while listSprite_ still comes from the last mesh
        // pass and may be longer. The records are then not indexed, and only the uv test decides
        // what is drawn.
        const bool recordsCover = listTagInfor_.size() >= listSprite_->size();
        for (std::size_t i = 0; i < listSprite_->size(); ++i) {
            const InlineSpriteInfor& e = (*listSprite_)[i];
            if (recordsCover && listTagInfor_[i].isEmptySprite) continue;
            // A frame that resolved no sprite has vertices only: it draws nothing while shown.
            if (!e.uv) continue;
            const int a = static_cast<int>(drawSpriteVertices.size());
            for (int k = 0; k < 4; ++k) {
                drawSpriteVertices.push_back(e.vertices[static_cast<std::size_t>(k)]);
                const engine::Vector2 uv = (*e.uv)[static_cast<std::size_t>(k)];
                drawSpriteUv.push_back({uv.x, uv.y, 0, 0});
            }
            // Two triangles share the diagonal from the corner to its opposite. The second sprite
            // starts at vertex 4 and gets 4, 5, 6 and 5, 4, 7.
            for (int t : {a, a + 1, a + 2, a + 1, a, a + 3}) drawSpriteTriangles.push_back(t);
        }
        const int v = static_cast<int>(drawSpriteVertices.size());
        const int current = m_spriteMesh->vertexCount();
        auto fill = [](engine::Mesh& mesh, const auto& vertices, const auto& uvs, const auto& triangles) {
            mesh.vertices.assign(vertices.begin(), vertices.end());
            mesh.uv0.assign(uvs.begin(), uvs.end());
            mesh.triangles.assign(triangles.begin(), triangles.end());
        };
        if (v >= current) {
            // A mesh that keeps its size or grows is refilled in place. Shrinking from 8 to 4
            // vertices takes a new mesh, while going from one sprite to none uses the placeholder
            // below, whose corners coincide and cover no area.
            fill(*m_spriteMesh, drawSpriteVertices, drawSpriteUv, drawSpriteTriangles);
        } else if (current == 4) {
            // The placeholder quad, all its corners off the element.
            static const engine::Vector3 kZeroVertices[4] = {{-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}};
            static const engine::Vector4 kZeroUVs[4] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
            static const int kZeroTriangles[6] = {0, 1, 2, 2, 3, 0};
            fill(*m_spriteMesh, std::span(kZeroVertices), std::span(kZeroUVs), std::span(kZeroTriangles));
        } else {
            m_spriteMesh = std::make_unique<engine::Mesh>("UIGraphicText sprites");
            fill(*m_spriteMesh, drawSpriteVertices, drawSpriteUv, drawSpriteTriangles);
        }
        m_spriteCanvasRenderer->SetMesh(*m_spriteMesh);
        child->UpdateMaterial();
    }
    callOnDrawSprite();
}

// Collects centre and size of each placed empty box, so that the listener can put its own content
// there. A corner at (10, 0) with size 36 by 24 gives the centre (28, 12). It runs after each
// DrawSprite call, so also on the timed redraws of Update.
void UIGraphicText::callOnDrawSprite() {
    emptySizes.clear();
    emptyPoses.clear();
    if (listSprite_) {
        for (std::size_t i = 0; i < listTagInfor_.size() && i < listSprite_->size(); ++i) {
            if (!listTagInfor_[i].isEmptySprite) continue;
            const auto& c = (*listSprite_)[i].vertices;
            const engine::Vector2 size{c[1].x - c[0].x, c[1].y - c[0].y};
            emptySizes.push_back(size);
            emptyPoses.push_back(engine::Vector2{c[0].x, c[0].y} + size / 2);
        }
    }
    if (!drawSpriteListener_) return;
    // Copied first: the listener may replace itself or change the text.
    DrawSpriteListener listener = drawSpriteListener_;
    const std::vector<engine::Vector2> centres = emptyPoses, sizes = emptySizes;
    // Reported from inside the mesh pass: a failing listener must not cost the text its mesh.
    try {
        listener(centres, sizes);
    } catch (const std::exception& e) {
        Framework::CLogger::LogError(std::string("UIGraphicText.onDrawSprite: ") + e.what());
    }
}

// Redraws the sprites once per interval and moves the first tag on by one frame. It waits until a
// mesh pass has created listSprite_.
void UIGraphicText::Update() {
    if (!listSprite_) return;
    fTime += static_cast<float>(engine::Time::deltaTime());
    if (fTime < DynamicTagSwitchInterval) return;
    if (!listTagInfor_.empty()) {
        const auto frames = m_AnimSpriteInfo.find(0);
        // Nothing to animate yet: the test repeats next frame.
        if (frames == m_AnimSpriteInfo.end() || frames->second.empty() || listSprite_->empty()) return;
        int& step = m_AnimSpriteStep[0];
        // The remainder wraps the step, so three frames run 0, 1, 2 and back to 0.
        step = (step + 1) % static_cast<int>(frames->second.size());
        const InlineSpriteInfor& shown = frames->second[static_cast<std::size_t>(step)];
        (*listSprite_)[0] = shown;
        if (shown.sprite && m_spriteGraphic) m_spriteGraphic->SetMainTexture(shown.sprite->texture().Get());
    }
    DrawSprite();
    // Time beyond the interval is dropped. With an interval of 0.1 and frames of 0.04 the redraw
    // comes at 0.12 and counting restarts from zero.
    fTime = 0;
}

// Gives each link one box per line it covers. A link that starts beyond the laid-out vertices gets
// none and cannot be clicked, while an empty link text leaves one box without area.
void UIGraphicText::BuildLinkBoxes(const engine::VertexBuffer& buffer) {
    const int count = buffer.currentVertCount();
    const auto& verts = buffer.vertices();
    for (HrefInfo& h : m_HrefInfos) {
        h.boxes.clear();
        if (h.startIndex >= count) continue;
        const engine::Vector3 first = verts[static_cast<std::size_t>(h.startIndex)].position;
        float minX = first.x, minY = first.y, maxX = first.x, maxY = first.y;
        // The loop stops before endIndex, so a range of 56 to 63 reads up to vertex 62. On an
        // upright quad three corners already span the whole box.
        for (int i = h.startIndex; i < h.endIndex && i < count; ++i) {
            const engine::Vector3 p = verts[static_cast<std::size_t>(i)].position;
            if (p.x < minX) {  // wrapped onto a new line
                h.boxes.push_back(engine::Rect::MinMax(minX, minY, maxX, maxY));
                minX = maxX = p.x;
                minY = maxY = p.y;
            } else {
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
        h.boxes.push_back(engine::Rect::MinMax(minX, minY, maxX, maxY));
    }
}

// Draws each underline as a stretched underscore glyph, keeping the glyph's texture coordinates
// but setting position and color anew. It uses its own generator so that the layout of the text
// itself is not overwritten.
void UIGraphicText::AddUnderlines(engine::VertexBuffer& buffer) {
    bool any = false;
    for (const HrefInfo& h : m_HrefInfos) any = any || !h.boxes.empty();
    if (!any) return;
    const engine::Rect r = rectTransform()->rect();
    underlineGenerator_.Populate("_", GetGenerationSettings(r.size()));
    const auto& glyph = underlineGenerator_.verts();
    if (glyph.size() < 4) return;
    engine::Color parsed;
    // A value that is no colour draws the default blue.
    if (!Framework::ColorUtil::TryParseHtmlString(UnderlineColor, parsed)) parsed = {0, 0, 1, 1};
    const engine::Color32 color = ToColor32(parsed);
    const float s = static_cast<float>(fontSize());
    for (const HrefInfo& h : m_HrefInfos) {
        for (const engine::Rect& b : h.boxes) {
            // The line reaches a tenth of the box width past both sides and is a tenth of the font
            // size high. A box at x 100, y 20 with width 50 and font size 20 gives a line from 95
            // to 155 and from 20 to 22.
            const engine::Vector3 c0{b.x - b.width / 10, b.y + 0.1f * s, 0};
            const engine::Vector3 c[4] = {c0, {c0.x + 1.2f * b.width, c0.y, 0}, {b.x + 1.1f * b.width, b.y, 0},
                                          {b.x - b.width / 10, b.y, 0}};
            engine::UIVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                quad[k] = glyph[static_cast<std::size_t>(k)];
                quad[k].color = color;
                quad[k].position = c[k];
            }
            buffer.AddUIVertexQuad(quad);
        }
    }
}

void UIGraphicText::OnPointerClick(engine::PointerEventData& eventData) {
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rectTransform(), eventData.position(),
                                                                     eventData.pressEventCamera(), local);
    DispatchClick(local);
}

// Expects a point in the local space of the boxes. Links are tested before sprites and the first
// hit ends the search, so one click makes at most one call.
void UIGraphicText::DispatchClick(engine::Vector2 p) {
    if (!clickListener_) return;
    // Copied first: the listener may replace itself or change the text.
    ClickListener listener = clickListener_;
    for (const HrefInfo& h : m_HrefInfos) {
        for (const engine::Rect& b : h.boxes) {
            if (b.Contains(p)) {
                // The value is copied because a listener that changes the text clears m_HrefInfos.
                // For the same reason the loop is left right after the call.
                const std::string value = h.name;
                listener(value);
                return;
            }
        }
    }
    for (const SpriteTagInfor& tag : listTagInfor_) {
        if (tag.isButton && tag.boxe.Contains(p)) {
            const std::string value = tag.des;
            listener(value);
            return;
        }
    }
}

// Measures the rewritten text, so link markup does not count towards the width. A separate
// generator leaves the vertices of the drawn text alone.
float UIGraphicText::preferredWidth() const {
    TryInitFont();
    auto settings = GetGenerationSettings({0, 0});
    return layoutGenerator_.GetPreferredWidth(m_OutputText, settings) / pixelsPerUnit();
}

float UIGraphicText::preferredHeight() const {
    TryInitFont();
    auto settings = GetGenerationSettings({GetPixelAdjustedRect().width, 0});
    return layoutGenerator_.GetPreferredHeight(m_OutputText, settings) / pixelsPerUnit();
}

// Returns false for a known name with a value of the wrong type and leaves the field as it was.
// Names not handled here go to the base class.
bool UIGraphicText::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "HyperLinkTextColor" || name == "UnderlineColor") {
        if (!value.is_string()) return false;
        (name == "HyperLinkTextColor" ? HyperLinkTextColor : UnderlineColor) = value.get<std::string>();
        // The link color is written into m_OutputText and the underline color into the mesh, so a
        // change of either shows only after both are rebuilt.
        SetVerticesDirty();
        return true;
    }
    if (name == "DynamicTagSwitchInterval") {
        if (!value.is_number()) return false;
        DynamicTagSwitchInterval = value.get<float>();
        return true;
    }
    return engine::Text::SetField(name, value);
}

namespace {

// The first sprite layer on the object or its active descendants, depth first.
UIGraphicTextSprites* FindSpriteLayer(engine::SceneObject& o) {
    if (auto* g = o.GetComponent<UIGraphicTextSprites>()) return g;
    const engine::Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        engine::SceneObject& child = t.GetChild(i)->sceneObject();
        // An inactive child is skipped with everything below it.
        if (!child.activeInHierarchy()) continue;
        if (auto* g = FindSpriteLayer(child)) return g;
    }
    return nullptr;
}

}  // namespace

void UIGraphicText::OnEnable() {
    engine::Text::OnEnable();
    SetAlignByGeometry(true);
    if (!m_spriteGraphic) m_spriteGraphic = engine::Ref<UIGraphicTextSprites>(FindSpriteLayer(sceneObject()));
    if (m_spriteGraphic && !m_spriteCanvasRenderer) {
        m_spriteCanvasRenderer = engine::Ref<engine::CanvasRenderer>(m_spriteGraphic->canvasRenderer());
    }
    // Parses again now that the layer has been looked up, because a pass made without its atlas
    // marks all sprite frames as empty.
    RunTagPass();
}

void UIGraphicText::OnDestroy() {
    // A listener still set at this point is logged with the object's path before it is dropped.
    if (clickListener_) Framework::UIEventUtil::LogErrorGOPath("UIGraphicText.click", &sceneObject());
    if (drawSpriteListener_) Framework::UIEventUtil::LogErrorGOPath("UIGraphicText.onDrawSprite", &sceneObject());
    m_spriteMesh.reset();
    clickListener_ = nullptr;
    drawSpriteListener_ = nullptr;
    engine::Text::OnDestroy();
}

}  // namespace Kiv

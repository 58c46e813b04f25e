// The text generator's vertex contract and metrics, and the text element's mesh and sizes.
#include <string>
#include <vector>

#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace {

using engine::TextGenerationSettings;
using engine::TextGenerator;
using engine::Vector2;

class TextLayout : public kivtest::EngineTest {
protected:
    // Size 10 (advances 5 and 10, lines 12 high), top-left pivot so that y runs down from 0.
    TextGenerationSettings Settings(Vector2 extents) {
        TextGenerationSettings s;
        s.font = engine::Text::BuiltinFont();
        s.fontSize = 10;
        s.color = {0, 0, 0, 1};
        s.generationExtents = extents;
        s.pivot = {0, 1};
        return s;
    }
    // The four corners of unit i: upper-left, upper-right, lower-right, lower-left.
    void ExpectUnit(const TextGenerator& g, int i, float x0, float x1, float yTop, float yBottom, const std::string& what) {
        ASSERT_GE(g.vertexCount(), 4 * i + 4) << what;
        const auto& v = g.verts();
        kivtest::ExpectVec({v[4 * i].position.x, v[4 * i].position.y}, {x0, yTop}, what + ": upper-left");
        kivtest::ExpectVec({v[4 * i + 1].position.x, v[4 * i + 1].position.y}, {x1, yTop}, what + ": upper-right");
        kivtest::ExpectVec({v[4 * i + 2].position.x, v[4 * i + 2].position.y}, {x1, yBottom}, what + ": lower-right");
        kivtest::ExpectVec({v[4 * i + 3].position.x, v[4 * i + 3].position.y}, {x0, yBottom}, what + ": lower-left");
    }
    TextGenerator g;
};

TEST_F(TextLayout, PlainWrappedAndCutText) {
    ASSERT_TRUE(g.Populate("Hi", Settings({100, 20})));
    EXPECT_EQ(g.vertexCount(), 2 * 4 + 4) << "four per unit and four trailing";
    ExpectUnit(g, 0, 0, 5, 0, -10, "H");
    ExpectUnit(g, 1, 5, 10, 0, -10, "i");
    ExpectUnit(g, 2, 10, 10, -10, -10, "trailing");

    // Wrapped at the blank: "aa " stays on the first line, "bb" starts the second, 12 lower.
    ASSERT_TRUE(g.Populate("aa bb", Settings({20, 100})));
    ASSERT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.lines()[1].startCharIdx, 3);
    ExpectUnit(g, 3, 0, 5, -12, -22, "first b");
    ExpectUnit(g, 2, 10, 10, -10, -10, "the blank draws nothing");
    // CJK breaks between characters; a word longer than the line breaks where it overflows.
    ASSERT_TRUE(g.Populate("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", Settings({25, 100})));
    ASSERT_EQ(g.lineCount(), 2);
    ExpectUnit(g, 2, 0, 10, -12, -22, "third ideograph");
    ASSERT_TRUE(g.Populate("abcdef", Settings({12, 100})));
    EXPECT_EQ(g.lineCount(), 3);

    // Cut: two lines need 24 of the 20 units; the second yields no vertices.
    ASSERT_TRUE(g.Populate("aa bb", Settings({20, 20})));
    EXPECT_EQ(g.vertexCount(), 3 * 4 + 4);
    auto s = Settings({20, 20});
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("aa bb", s));
    EXPECT_EQ(g.vertexCount(), 5 * 4 + 4);

    // Alignment: centred lines measure without their trailing blank; lower rows sit at the bottom.
    s = Settings({20, 40});
    s.textAnchor = engine::TextAnchor::LowerCenter;
    ASSERT_TRUE(g.Populate("aa bb", s));
    ExpectUnit(g, 0, 5, 10, -16, -26, "centred first line, two lines at the bottom of 40");

    // Align by geometry: the drawn glyphs, not the pen, are centred ("  a" is one glyph wide).
    s = Settings({20, 40});
    s.textAnchor = engine::TextAnchor::UpperCenter;
    ASSERT_TRUE(g.Populate("  a", s));
    ExpectUnit(g, 2, 12.5f, 17.5f, 0, -10, "pen-centred: the leading blanks count");
    s.alignByGeometry = true;
    ASSERT_TRUE(g.Populate("  a", s));
    ExpectUnit(g, 2, 7.5f, 12.5f, 0, -10, "geometry-centred");

    // Bold and italic tags are markup only; an unmatched closing tag is text.
    ASSERT_TRUE(g.Populate("<b>x</b></i>", Settings({200, 100})));
    ExpectUnit(g, 3, 0, 5, 0, -10, "x after <b>");
    ExpectUnit(g, 8, 5, 10, 0, -10, "the literal < of </i>");

    // A huge text is cut at 65,000 vertices.
    ASSERT_TRUE(g.Populate(std::string(100000, 'x'), Settings({1e7f, 1e4f})));
    EXPECT_EQ(g.vertexCount(), 65000);

    // No font: nothing laid out.
    s.font = nullptr;
    EXPECT_FALSE(g.Populate("aa", s));
    EXPECT_EQ(g.vertexCount(), 0);
    EXPECT_EQ(g.GetPreferredWidth("aa", s), 0);
}

TEST_F(TextLayout, QuadTagsColourMarkupAndSurrogatePairs) {
    const std::string tag = "<quad name=smile size=20 width=1.5 des=0 />";
    ASSERT_TRUE(g.Populate("a" + tag + "b", Settings({200, 100})));
    const int units = 1 + static_cast<int>(tag.size()) + 1;
    EXPECT_EQ(g.vertexCount(), units * 4 + 4);
    // The line is as tall as the box: baseline 20 down.
    ExpectUnit(g, 0, 0, 5, -10, -20, "a");
    ExpectUnit(g, 1, 5, 35, 0, -20, "the box: 20 high, 30 wide, at the tag's first character");
    ExpectUnit(g, 2, 35, 35, -20, -20, "the rest of the tag draws nothing");
    ExpectUnit(g, units - 1, 35, 40, -10, -20, "b after the box");

    ASSERT_TRUE(g.Populate("<color=#FF0000>ab</color>c", Settings({200, 100})));
    EXPECT_EQ(g.vertexCount(), 26 * 4 + 4) << "markup keeps its place";
    ExpectUnit(g, 0, 0, 0, -10, -10, "markup");
    ExpectUnit(g, 15, 0, 5, 0, -10, "a");
    EXPECT_EQ(g.verts()[15 * 4].color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(g.verts()[25 * 4].color, (engine::Color32{0, 0, 0, 255})) << "c after the closing tag";
    // Not valid markup: drawn as text.
    ASSERT_TRUE(g.Populate("<color=nope>x", Settings({200, 100})));
    ExpectUnit(g, 0, 0, 5, 0, -10, "a literal '<'");
    // A quad inside colour markup takes its place like any character.
    ASSERT_TRUE(g.Populate("<color=red><quad size=10 width=2/></color>", Settings({200, 100})));
    ExpectUnit(g, 11, 0, 20, 0, -10, "quad in colour");
    EXPECT_EQ(g.verts()[11 * 4].color, (engine::Color32{255, 0, 0, 255}));

    // A surrogate pair: one wide glyph at its first unit, nothing at its second.
    ASSERT_TRUE(g.Populate("a\xF0\x9F\x98\x80" "b", Settings({200, 100})));
    EXPECT_EQ(g.vertexCount(), 4 * 4 + 4);
    ExpectUnit(g, 1, 5, 15, 0, -10, "emoji");
    ExpectUnit(g, 2, 15, 15, -10, -10, "its second unit");
    ExpectUnit(g, 3, 15, 20, 0, -10, "b");
    EXPECT_EQ(TextGenerator::ToUtf16("\xFF" "a").size(), 2u) << "a malformed byte is one unit";
}

TEST_F(TextLayout, PreferredSizesAndSizeTags) {
    const auto s = Settings({20, 0});
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("aa bb", s), 25);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("aa bb", s), 24) << "wrapped to 20: two lines";
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("ab\nabc", s), 15);
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("<size=20>a</size>b", s), 15);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("<size=20>a</size>", Settings({100, 0})), 24);
    auto spaced = Settings({100, 0});
    spaced.lineSpacing = 2;
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("a\nb", spaced), 48);
}

class TextElement : public kivtest::UiTest {};

TEST_F(TextElement, MeshInLocalUnitsAndLayoutSizes) {
    canvas->SetScaleFactor(2);
    engine::RectTransform* rt = Rect("label", {40, 30});
    rt->SetPivot({0, 1});
    auto* text = Add<engine::Text>(rt);
    text->SetFontSize(10);
    text->SetText("aa bb");
    Frame();
    EXPECT_EQ(text->canvasRenderer()->vertexCount(), 0) << "no font, nothing drawn";
    text->SetFont(engine::Text::BuiltinFont());
    Frame();
    // Laid out in pixels at scale 2 (advance 10, lines 24), back in units: the same as at scale 1.
    const engine::Mesh& m = text->canvasRenderer()->GetMesh();
    ASSERT_EQ(m.vertexCount(), 5 * 4);
    EXPECT_FLOAT_EQ(m.vertices[3 * 4].x, 15);
    EXPECT_FLOAT_EQ(m.vertices[3 * 4].y, 0) << "one line: 'bb' fits the 40 units";
    EXPECT_FLOAT_EQ(text->preferredWidth(), 25);
    EXPECT_FLOAT_EQ(text->preferredHeight(), 12);
    rt->SetSizeDelta({20, 30});
    EXPECT_FLOAT_EQ(text->preferredHeight(), 24);
    Frame();
    EXPECT_FLOAT_EQ(text->canvasRenderer()->GetMesh().vertices[3 * 4].x, 0) << "wrapped after the resize";
    EXPECT_FLOAT_EQ(text->canvasRenderer()->GetMesh().vertices[3 * 4].y, -12);

    // A pixel-perfect canvas moves the text by what snapping its upper-left corner takes.
    rt->SetAnchoredPosition({0.25f, 0.25f});
    canvas->SetScaleFactor(1);
    canvas->SetPixelPerfect(true);
    Frame();
    kivtest::ExpectVec({text->canvasRenderer()->GetMesh().vertices[0].x, text->canvasRenderer()->GetMesh().vertices[0].y},
                       {-0.25f, -0.25f}, "snapped onto the pixel grid");
}

}  // namespace

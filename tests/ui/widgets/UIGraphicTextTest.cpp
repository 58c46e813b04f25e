// Links and sprite tags of the rich-text element: the markup passes, link boxes, underlines,
// click dispatch and the listeners' life.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CLogger.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/CanvasRenderer.h"
#include "startup/GameDevice.h"
#include "ui/widgets/UIGraphicText.h"

namespace {

using Kiv::UIGraphicText;

// Takes the rich-text element from its markup patterns to its mesh, clicks and listeners. Tag and
// link records can be read straight after SetText, but link boxes and underlines appear only once
// Frame has laid the text out, so tests of those step a frame first. Many expected numbers rest on
// two scales: a character advances 5 units, and a laid-out UTF-16 unit of the output text, markup
// included, owns four mesh vertices.
class GraphicTextTest : public kivtest::UiTest {
protected:
    // Size 10 with the built-in font: advances of 5, lines 12 high; local (0, 0) is the upper left.
    UIGraphicText* Make(engine::Vector2 size, const std::string& value) {
        engine::RectTransform* rt = Rect("chat", size);
        // The pivot puts local y = 0 at the top edge, so the boxes and click points below have
        // negative y.
        rt->SetPivot({0, 1});
        auto* t = Add<UIGraphicText>(rt);
        t->SetFont(engine::Text::BuiltinFont());
        t->SetFontSize(10);
        t->SetText(value);
        return t;
    }
};

TEST(GraphicTextMarkup, PatternsMatchExactlyTheirMarkup) {
    struct Case {
        std::string text;
        std::vector<std::string> names;  // group 1 of every sprite tag
    };
    const Case cases[] = {
        {"<quad name=a size=20 width=1.5 des=0 />", {"a"}},
        {"<quad name=a size=.5 width=1 des=x />", {"a"}},
        {"<quad name=a width=1 size=20 des=0 />", {}},            // attribute order
        {"<quad name=a size=20 width=1 des=0/>", {}},             // no " />"
        {"<quad name= size=20 width=1 des=0 />", {}},             // the name needs a character
        {"<quad name=a size=2.0.1 width=1 des=0 />", {}},         // no number
        {"<quad name=a size=20 width=1 /> hi <quad name=b size=10 width=1 des=0 />",
         {"a size=20 width=1 /> hi <quad name=b"}},               // runs on to the next tag
        {"<quad name=a\nb size=1 width=1 des=\n />", {"a\nb"}},   // the dot takes line breaks
        {"<quad name=a size=1 width=1 des=0 /><quad name=b size=1 width=1 des=0 />", {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The group array leaves out the whole match: group[0] is the first capture, the tag's
        // name.
        for (const auto& m : Kiv::MatchSpriteTags(c.text)) got.emplace_back(m.group[0]);
        EXPECT_EQ(got, c.names) << c.text;
    }
    // Four candidates, two links: a quoted href and an empty one are passed over, and the two
    // adjacent links match separately instead of running together.
    const auto links = Kiv::MatchLinks("<a href=\"a b\">x</a> <a href=>y</a> <a href=u>v</a><a href=w>z</a>");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].group[0], "u");
    EXPECT_EQ(links[0].group[1], "v");
    EXPECT_EQ(links[1].group[1], "z");
}

TEST_F(GraphicTextTest, LinksAreRewrittenIntoColourMarkup) {
    UIGraphicText* t = Make({200, 100}, "<a href=item:7>hello</a> and \"plain\"");
    EXPECT_EQ(t->outputText(), "<color=#FF0000>hello</color> and \"plain\"");
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    // The inserted "<color=#FF0000>" is 15 characters, so the link text starts at vertex 4 * 15 =
    // 60; its fifth letter is unit 19, whose last vertex is 4 * 19 + 3 = 79.
    EXPECT_EQ(t->hrefInfos()[0].startIndex, 60);
    EXPECT_EQ(t->hrefInfos()[0].endIndex, 79);
    EXPECT_EQ(t->hrefInfos()[0].name, "item:7");

    // A quoted href is not taken as a link, so the text passes through unchanged, and the new text
    // clears the records of the previous one.
    t->SetText("<a href=\"a b\">x</a> no markup");
    EXPECT_EQ(t->outputText(), t->text());
    EXPECT_TRUE(t->hrefInfos().empty());
    EXPECT_TRUE(t->listTagInfor().empty());

    // Positions count UTF-16 units: a CJK character is one, an emoji two.
    t->HyperLinkTextColor = "#00FF00";
    t->SetText("\xE4\xB8\xAD\xF0\x9F\x98\x80<a href=h>ab</a>");
    EXPECT_EQ(t->hrefInfos()[0].startIndex, 4 * (3 + 15));
}

TEST_F(GraphicTextTest, SpriteTagRecords) {
    UIGraphicText* t = Make({200, 100},
                            "<quad name=smile size=20 width=1.5 des=0 />"
                            "<quad name=a#b##c size=10 width=1 des=00 />");
    ASSERT_EQ(t->listTagInfor().size(), 2u);
    const auto& first = t->listTagInfor()[0];
    EXPECT_EQ(first.name, "smile");
    // The box is size * width wide and size high: 20 * 1.5 = 30 by 20.
    EXPECT_FLOAT_EQ(first.size.x, 30);
    EXPECT_FLOAT_EQ(first.size.y, 20);
    // A des of exactly "0" means no button and is stored as empty; "00" in the second tag is a
    // different string and makes a button.
    EXPECT_FALSE(first.isButton);
    EXPECT_EQ(first.des, "");
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.Length, 43);
    const auto& second = t->listTagInfor()[1];
    EXPECT_TRUE(second.isButton);
    EXPECT_EQ(second.des, "00");
    EXPECT_EQ(second.index, 43);
    // The name splits at each '#': "a#b##c" gives a, b, an empty part and c. The records are keyed
    // by the tag's position in the text, here 1.
    const auto& frames = t->animSpriteTag().at(1);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].name, "") << "an empty part counts";
    EXPECT_EQ(frames[3].name, "c");
    EXPECT_TRUE(frames[3].isEmptySprite) << "no atlas resolves anything";
    EXPECT_EQ(t->animIndex(), (std::vector<int>{0, 1}));
    EXPECT_EQ(t->animSpriteStep().at(1), 0);

    // A tag inside link text counts the inserted colour markup.
    t->SetText("<a href=h>x<quad name=e size=10 width=1 des=1 /></a>");
    ASSERT_EQ(t->listTagInfor().size(), 1u);
    // 15 characters of colour markup plus the "x" put the tag at 16.
    EXPECT_EQ(t->listTagInfor()[0].index, 16);
}

TEST_F(GraphicTextTest, PercentNumbersCountAsZeroAndAreReported) {
    UIGraphicText* t = Make({200, 100},
                            "<quad name=a size=20% width=1 des=0 /> <quad name=b size=10 width=2% des=0 />"
                            "<quad name=c size=10 width=2 des=0 />");
    ASSERT_EQ(t->listTagInfor().size(), 3u);
    // The unreadable number alone becomes zero. In the first tag that is the height; in the second
    // the width factor is zero, so x is 10 * 0 while y stays 10.
    EXPECT_FLOAT_EQ(t->listTagInfor()[0].size.y, 0);
    EXPECT_FLOAT_EQ(t->listTagInfor()[1].size.x, 0);
    EXPECT_FLOAT_EQ(t->listTagInfor()[1].size.y, 10);
    EXPECT_FLOAT_EQ(t->listTagInfor()[2].size.x, 20) << "the pass goes on";
    EXPECT_GE(log->Count(engine::LogType::Error, "<quad name=a size=20% width=1 des=0 />"), 1);
    // The layout reads the same tag as an empty box.
    Frame();
    const engine::Mesh& m = t->canvasRenderer()->GetMesh();
    // The first tag opens the text, so its box is the quad of unit 0, vertices 0 to 3.
    ASSERT_GE(m.vertexCount(), 4);
    EXPECT_FLOAT_EQ(m.vertices[1].x - m.vertices[0].x, 0);
}

TEST_F(GraphicTextTest, WrappedLinkGetsTwoBoxesAndTwoUnderlinesAndAnswersClicks) {
    UIGraphicText* t = Make({40, 100}, "xx <a href=u>aaaa bbbb</a>");
    // A colour that can't be parsed must still leave a usable underline; the mesh colours below
    // show that it comes out blue.
    t->UnderlineColor = "not a colour";
    std::vector<std::string> clicks;
    t->AddClickListener([&](const std::string& v) { clicks.push_back(v); });
    Frame();
    // At 5 units a character, 40 units hold eight. "xx aaaa" takes seven, so "bbbb" wraps and the
    // link needs one box per line.
    ASSERT_EQ(t->hrefInfos()[0].boxes.size(), 2u);
    const engine::Rect second = t->hrefInfos()[0].boxes[1];
    kivtest::ExpectRect(second, {0, -22, 20, 10}, "the wrapped line");
    // "xx " is 3 units, the opening colour tag 15, "aaaa bbbb" 9 and "</color>" 8: 35 units, or
    // 140 vertices, before the underlines.
    const int units = 3 + 15 + 9 + 8;
    const engine::Mesh& m = t->canvasRenderer()->GetMesh();
    ASSERT_EQ(m.vertexCount(), 4 * units + 8) << "two underline quads after the text";
    const engine::Color32 blue{0, 0, 255, 255};
    // The second underline's quad starts four vertices after the first one's, at 144.
    EXPECT_EQ(m.colors[4 * units + 4].b, blue.b);
    EXPECT_EQ(m.colors[4 * units + 4].r, blue.r);
    // The second underline lies on the box's bottom edge, a tenth of its width past both ends.
    EXPECT_FLOAT_EQ(m.vertices[4 * units + 7].x, -2);
    EXPECT_FLOAT_EQ(m.vertices[4 * units + 7].y, -22);
    EXPECT_FLOAT_EQ(m.vertices[4 * units + 5].x, 22);

    // One point in each of the link's boxes: the first hits "bbbb" on the wrapped line, the second
    // "aaaa", which starts at x = 15 after "xx ".
    t->DispatchClick({5, -15});
    t->DispatchClick({20, -5});
    t->DispatchClick({5, -5});  // "xx", no link
    EXPECT_EQ(clicks, (std::vector<std::string>{"u", "u"}));
    t->RemoveClickListener();
    t->DispatchClick({5, -15});
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(GraphicTextTest, LinkBeyondTheCutTextHasNoBoxOrUnderline) {
    // The rectangle is one line of 12 high, so the text is cut after "aaaaaaa " and the link is
    // never laid out.
    UIGraphicText* t = Make({40, 12}, "aaaaaaa bbbb <a href=z>link</a>");
    std::vector<std::string> clicks;
    t->AddClickListener([&](const std::string& v) { clicks.push_back(v); });
    Frame();
    EXPECT_TRUE(t->hrefInfos()[0].boxes.empty());
    // Eight visible characters of four vertices each, with no underline quad added.
    EXPECT_EQ(t->canvasRenderer()->GetMesh().vertexCount(), 8 * 4);
    t->DispatchClick({1, -30});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(GraphicTextTest, ListenersStillBoundAtDestroyAreReported) {
    Framework::GameDevice::isRunning = true;
    UIGraphicText* t = Make({40, 12}, "hi");
    t->AddClickListener([](const std::string&) {});
    t->AddDrawSpriteListener([](const auto&, const auto&) {});
    engine::Object::DestroyImmediate(&t->sceneObject());
    // The flag is static and outlives this test, so it is put back for the tests that follow.
    Framework::GameDevice::isRunning = false;
    EXPECT_EQ(log->Count(engine::LogType::Error, "UIGraphicText.click    Canvas/chat    Need lua Exec Unbind"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "UIGraphicText.onDrawSprite    Canvas/chat"), 1);
}

TEST_F(GraphicTextTest, AFailingDrawSpriteListenerLeavesTheTextItsMesh) {
    const std::string text = "<a href=x>hi</a> <quad name=a size=10 width=1 des=0 />";
    // A twin with the same text and size but no listener supplies the expected vertex count.
    UIGraphicText* calm = Make({200, 20}, text);
    UIGraphicText* t = Make({200, 20}, text);
    t->AddDrawSpriteListener([](const auto&, const auto&) { throw std::runtime_error("the listener broke"); });
    Frame();
    // Guards the comparison below, which two empty meshes would also pass.
    ASSERT_GT(calm->canvasRenderer()->vertexCount(), 0);
    EXPECT_EQ(t->canvasRenderer()->vertexCount(), calm->canvasRenderer()->vertexCount()) << "text and underline";
    EXPECT_EQ(t->hrefInfos()[0].boxes.size(), 1u);
    EXPECT_EQ(log->Count(engine::LogType::Error, "UIGraphicText.onDrawSprite: the listener broke"), 1);
    t->RemoveDrawSpriteListener();
}

}  // namespace

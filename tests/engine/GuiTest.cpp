// The immediate-mode interface on a frame-stepped player: the pass after late update, layout of
// rows, flexible spaces, windows and scroll views, presses by label, window drags, the clipboard,
// the dump; and the calendar clock.
#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/SceneObject.h"
#include "engine/WallClock.h"
#include "engine/gui/Gui.h"
#include "EngineTestSupport.h"

namespace {

using engine::GUI;
using engine::GUILayout;
using engine::GuiTestControl;
using engine::Rect;

// A small panel: a toggle, a row with a centred close button, a text, a movable window.
class Panel : public engine::Component {
    KIV_TYPE(Panel, engine::Component, "Tests.GuiPanel")
public:
    void LateUpdate() override { order.push_back("late"); }
    void OnGUI() override {
        order.push_back("gui");
        // While hidden, the panel draws only the Show button and returns. A press therefore sets
        // the flag in one pass, and the window first appears in the pass after it.
        if (!visible) {
            if (GUI::Button(Rect{10, 10, 100, 30}, "Show")) visible = true;
            return;
        }
        // The call returns the window's current rectangle. Storing it and passing it back next
        // time is what makes a drag last. The id 7 is the one the tests use to drag the window and
        // to check which window a control belongs to.
        window = GUILayout::Window(
            7, window,
            [this](int) {
                debug = GUILayout::Toggle(debug, "Debug");
                GUILayout::BeginHorizontal();
                // Two flexible spaces share the leftover width equally, which centres the button
                // between them.
                GUILayout::FlexibleSpace();
                if (GUILayout::Button("Close")) visible = false;
                GUILayout::FlexibleSpace();
                GUILayout::EndHorizontal();
                // The content colour is static and applies to whatever is drawn next, so it is put
                // back to white after the label.
                GUI::contentColor = engine::Color{1, 0, 0, 1};
                GUILayout::Label("first line\nsecond line", {GUILayout::ExpandHeight(true)});
                GUI::contentColor = engine::Color::White();
                GUI::DragWindow();
            },
            "Console", {GUILayout::Width(300), GUILayout::Height(200)});
    }
    bool visible = false;
    bool debug = true;
    Rect window{20, 20, 300, 200};
    std::vector<std::string> order;
};

class Gui : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetResolution(800, 600);
        panel = engine::SceneObject::Create("panel")->AddComponent<Panel>();
    }
    // Returns the first control of that kind and text in the latest pass, or null. Look it up
    // again after a frame instead of keeping the pointer.
    const engine::GuiControl* Find(const std::string& kind, const std::string& text) {
        for (const auto& c : GuiTestControl::LastPass()) {
            if (c.kind == kind && c.text == text) return &c;
        }
        return nullptr;
    }
    Panel* panel = nullptr;
};

TEST_F(Gui, ThePassRunsAfterLateUpdateAndPressesTakeEffectInTheNextPass) {
    Frame();
    EXPECT_EQ(panel->order, (std::vector<std::string>{"late", "gui"}));
    ASSERT_NE(Find("Button", "Show"), nullptr);

    GuiTestControl::Press("Show");
    Frame();
    EXPECT_TRUE(GuiTestControl::LastPressFound());
    EXPECT_TRUE(panel->visible);
    // The press was handled in the previous pass, which returned before the window was drawn, so
    // one more frame is needed to see it.
    Frame();
    ASSERT_NE(Find("Window", "Console"), nullptr);
    EXPECT_EQ(Find("Toggle", "Debug")->value, true);

    GuiTestControl::Press("Debug");
    Frame();
    EXPECT_FALSE(panel->debug);
    // A press that matches no label is not an error; the pass only reports that it was not found.
    GuiTestControl::Press("Nothing like it");
    Frame();
    EXPECT_FALSE(GuiTestControl::LastPressFound());
    GuiTestControl::Press("Close");
    Frame();
    EXPECT_FALSE(panel->visible);
}

TEST_F(Gui, RowsCentreBetweenFlexibleSpacesAndLabelsFillTheWindow) {
    panel->visible = true;
    Frame();
    const auto* close = Find("Button", "Close");
    ASSERT_NE(close, nullptr);
    // Window content: x 26..314 (padding 6), so 288 wide; the button is 5 chars * 7 + 12 = 47 wide.
    EXPECT_FLOAT_EQ(close->rect.width, 47);
    // 241 spare units split into 120.5 on each side, so the button starts at 146.5.
    EXPECT_FLOAT_EQ(close->rect.x, 26 + (288 - 47) / 2.f);
    EXPECT_EQ(close->windowId, 7);
    const auto* text = Find("Label", "first line\nsecond line");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->color, (engine::Color{1, 0, 0, 1}));
    // Fills from its top to the bottom of the content area (200 - 20 - 6 high, from y 40).
    EXPECT_FLOAT_EQ(text->rect.y + text->rect.height, 20 + 200 - 6);
    // The button was drawn before the colour turned red, so its record keeps white.
    EXPECT_EQ(Find("Button", "Close")->color, engine::Color::White());
}

TEST_F(Gui, ADraggedWindowKeepsItsNewPositionAndShowsInTheDump) {
    panel->visible = true;
    // The shift moves the corner from (20, 20) to (50, 15). The second frame shows that the drag
    // is applied once and then kept.
    GuiTestControl::DragWindow(7, {30, -5});
    Frame();
    Frame();
    EXPECT_EQ(panel->window, (Rect{50, 15, 300, 200}));
    EXPECT_NE(GuiTestControl::Dump().find("Window \"Console\" [50, 15, 300, 200]"), std::string::npos);
    // The dump writes a line break as a backslash and an n.
    EXPECT_NE(GuiTestControl::Dump().find("Label \"first line\\nsecond line\""), std::string::npos);
}

TEST(GuiStyle, HeightsCountLinesAndWrappedPieces) {
    engine::GUIStyle style;
    style.fontSize = 10;  // 5 px a character, 12 px a line
    style.padding = {2, 2, 3, 3};
    EXPECT_FLOAT_EQ(style.CalcHeight("one", 100), 12 + 6);
    // The break at the end opens an empty third line, which counts towards the height.
    EXPECT_FLOAT_EQ(style.CalcHeight("one\ntwo\n", 100), 3 * 12 + 6);
    style.wordWrap = true;
    // 24 characters in 54 px of room (10 a line): three lines.
    EXPECT_FLOAT_EQ(style.CalcHeight(std::string(24, 'x'), 58), 3 * 12 + 6);
    // The longest line sets the width: 4 characters at 5 px plus 4 of side padding, 24 in all.
    EXPECT_FLOAT_EQ(style.CalcWidth("ab\nabcd"), 4 * 5 + 4);
    engine::GUIUtility::SetSystemCopyBuffer("copied");
    EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "copied");
}

TEST(WallClockTest, ManualInstantsFormatInUtcAndLocalTime) {
    // 2026-03-01 23:59:59.250 UTC.
    const std::int64_t t = 1772409599250;
    // The offset is in minutes: local time runs one hour ahead, so it is already the next day.
    engine::WallClock::SetManual(t, 60);
    EXPECT_EQ(engine::WallClock::FormatDateTimeMs(engine::WallClock::NowUtc()), "2026-03-01 23:59:59:250");
    EXPECT_EQ(engine::WallClock::FormatDateTimeMs(engine::WallClock::NowLocal()), "2026-03-02 00:59:59:250");
    // 250 + 750 ms completes the second, which takes the UTC date over midnight too.
    engine::WallClock::Advance(750);
    EXPECT_EQ(engine::WallClock::FormatDate(engine::WallClock::NowUtc()), "2026-03-02");
    EXPECT_EQ(engine::WallClock::FormatDate(engine::WallClock::ToUtc(951782400000)), "2000-02-29");
    // Puts the static clock back on real time for later tests. The check below expects the
    // machine's date to be later than the manual instant.
    engine::WallClock::Real();
    EXPECT_GT(engine::WallClock::NowUtcMs(), t);
}

}  // namespace

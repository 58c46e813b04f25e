// The standard controls driven through real pointer events: toggle groups, slider values, event
// listeners, input-field validation and typing, and the scroll view's movement and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Input.h"
#include "engine/Sprite.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/RectTransform.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/UiScenario.h"

namespace {

using engine::Vector2;
using kivtest::UiScenario;

// Three toggles side by side in a group at screen x 440, 640, 840.
struct ToggleRow {
    // The listeners capture this, so a row must stay where it was built for as long as its toggles
    // can raise events.
    explicit ToggleRow(UiScenario& ui, bool allowSwitchOff) {
        group = ui.Add<engine::ToggleGroup>(ui.Rect("Group", {600, 100}));
        group->SetAllowSwitchOff(allowSwitchOff);
        for (int i = 0; i < 3; ++i) {
            auto* t = ui.Add<engine::Toggle>(ui.Image("T" + std::to_string(i), {100, 100}, {-200.0f + 200 * i, 0}));
            t->SetGroup(group);
            t->onValueChanged().AddListener([this, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles.push_back(t);
        }
    }
    // Asks the toggles themselves instead of counting events, so changes made without notification
    // show up too.
    int On() const {
        int n = 0;
        for (auto* t : toggles) n += t->isOn() ? 1 : 0;
        return n;
    }
    engine::ToggleGroup* group = nullptr;
    std::vector<engine::Toggle*> toggles;
    // The toggle's index followed by + for on or - for off, in the order the events were raised.
    std::vector<std::string> events;
};

TEST(UiControls, ToggleGroupKeepsOneOnUnlessSwitchingOffIsAllowed) {
    {
        UiScenario ui;
        ToggleRow row(ui, false);
        ui.Step();  // the group starts: its first toggle goes on
        EXPECT_EQ(row.On(), 1);
        EXPECT_TRUE(row.toggles[0]->isOn());
        ui.Tap({840, 360});
        ui.StepUntilIdle();
        EXPECT_EQ(row.On(), 1);
        EXPECT_TRUE(row.toggles[2]->isOn());
        ui.Tap({840, 360});  // the one that is on cannot be switched off
        ui.StepUntilIdle();
        EXPECT_EQ(row.On(), 1);
        EXPECT_TRUE(row.toggles[2]->isOn());
        // The group's start gives 0+. The first tap gives 0- and then 2+, so the old toggle
        // reports off before the new one reports on. The refused second tap adds nothing.
        EXPECT_EQ(row.events, (std::vector<std::string>{"0+", "0-", "2+"}));
        // The silent setter still leaves exactly one toggle on, but the list stays at its three
        // events.
        row.toggles[1]->SetIsOnWithoutNotify(true);
        EXPECT_EQ(row.On(), 1);
        EXPECT_EQ(row.events.size(), 3u);
        // Turning the whole group off by code is allowed even though a tap may not switch off the
        // last toggle.
        row.group->SetAllTogglesOff();
        EXPECT_EQ(row.On(), 0);
    }
    {
        UiScenario ui;
        ToggleRow row(ui, true);
        ui.Step();
        // With switching off allowed, the group's start turns nothing on, so the first event comes
        // from the tap.
        EXPECT_EQ(row.On(), 0);
        ui.Tap({640, 360});
        ui.StepUntilIdle();
        EXPECT_EQ(row.On(), 1);
        ui.Tap({640, 360});
        ui.StepUntilIdle();
        EXPECT_EQ(row.On(), 0);
        EXPECT_EQ(row.events, (std::vector<std::string>{"1+", "1-"}));
    }
}

TEST(UiControls, SliderClampsRoundsAndReportsOnlyChanges) {
    UiScenario ui;
    auto* rt = ui.Image("Slider", {200, 20});
    auto* slider = ui.Add<engine::Slider>(rt);
    // The area is stretched over the slider by its anchors, with no extra size. The fill's
    // anchorMax.x inside it then reads directly as the slider's value on a scale of 0 to 1.
    auto* area = ui.Rect("Fill Area", {0, 0}, {}, rt);
    area->SetAnchorMin({0, 0});
    area->SetAnchorMax({1, 1});
    auto* fill = ui.Rect("Fill", {0, 0}, {}, area);
    slider->SetFillRect(fill);
    std::vector<float> events;
    slider->onValueChanged().AddListener([&](float v) { events.push_back(v); });
    // The range has to be widened before the values below are set, as they are clamped to it.
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    // Traced: 3.5 gives 4, 4.4 changes nothing, 20 is clamped to 10, the second 20 changes
    // nothing, -5 is clamped to 0, and NAN adds no event.
    for (float v : {3.5f, 4.4f, 20.0f, 20.0f, -5.0f, NAN}) slider->SetValue(v);
    EXPECT_EQ(events, (std::vector<float>{4, 10, 0}));  // 3.5 rounds to the even 4; 4.4 is 4 again
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0);
    // A press on the slider's area moves the value under the pointer.
    slider->SetWholeNumbers(false);
    // The slider is 200 wide around x 640, so it starts at 540. A press 150 further on is at 150 /
    // 200 = 0.75 of the way, which is 7.5 on a scale of 0 to 10.
    ui.Tap({540 + 150, 360});
    ui.StepUntilIdle();
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3f);
    EXPECT_NEAR(fill->anchorMax().x, 0.75f, 1e-4f);
    // Dragging past the end stops at the maximum.
    ui.Drag({690, 360}, {900, 360}, 3);
    // The slider ends at x 740, so the pointer finishes 160 pixels beyond it.
    ui.StepUntilIdle();
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST(UiControls, RemovingAllListenersKeepsTheSceneListeners) {
    UiScenario ui;
    auto* button = ui.Add<engine::Button>(ui.Image("Ok", {200, 80}));
    std::vector<std::string> calls;
    // A persistent listener stands for one saved with the scene: RemoveAllListeners leaves it in
    // place.
    button->onClick().AddPersistentListener([&] { calls.push_back("scene"); });
    const int id = button->onClick().AddListener([&] { calls.push_back("one"); });
    button->onClick().AddListener([&] { calls.push_back("two"); });
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"scene", "one", "two"}));
    // The id works once. Removing it again finds nothing and returns false.
    EXPECT_TRUE(button->onClick().RemoveListener(id));
    EXPECT_FALSE(button->onClick().RemoveListener(id));
    // Press raises the click without a pointer, so no frame has to run before the calls are
    // compared.
    button->Press();
    button->onClick().RemoveAllListeners();
    button->Press();
    // The tap made the first three calls, the first Press the next two with "one" gone, and the
    // last Press the final "scene" after the runtime listeners were removed.
    EXPECT_EQ(calls, (std::vector<std::string>{"scene", "one", "two", "scene", "two", "scene"}));
    // Not interactable: no click, and the target graphic shows the disabled colour.
    button->SetInteractable(false);
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(button->currentSelectionState(), engine::Selectable::SelectionState::Disabled);
}

TEST(UiControls, InputFieldValidatesEachUtf16UnitAndEndsTheEdit) {
    UiScenario ui;
    auto* rt = ui.Image("Name", {300, 60});
    auto* field = ui.Add<engine::InputField>(rt);
    auto* label = ui.Add<engine::Text>(ui.Rect("Text", {300, 60}, {}, rt));
    field->SetTextComponent(label);
    std::vector<std::string> changed, ended;
    field->onValueChanged().AddListener([&](std::string s) { changed.push_back(s); });
    field->onEndEdit().AddListener([&](std::string s) { ended.push_back(s); });
    std::vector<int> indices;
    // The validator gets the position where the unit would go and returns the unit to insert, or 0
    // to drop it.
    field->SetOnValidateInput([&](const std::u16string&, int index, char16_t c) -> char16_t {
        indices.push_back(index);
        // The two halves of a surrogate pair arrive as separate units, so one emoji turns into two
        // question marks.
        if (c >= 0xD800 && c <= 0xDFFF) return u'?';
        return c == u'x' ? 0 : c;  // drops x
    });
    // Typed text reaches the field only once a press has given it focus.
    engine::InputInjector::Type("lost");
    // Two frames pass before the press, so the early text has been used up by the time the field
    // gets focus and cannot turn up in it later.
    ui.Step(2);
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    ASSERT_TRUE(field->isFocused());
    // The x can follow \x80 directly because it is not a hex digit. A letter from a to f in that
    // place would be read as part of the escape.
    engine::InputInjector::Type("a\xF0\x9F\x98\x80x\bb");  // a, U+1F600, x (dropped), backspace, b
    ui.Step(2);
    EXPECT_EQ(field->text(), "a?b");
    // a goes in at 0, the surrogate halves at 1 and 2, and x is offered at 3 but dropped.
    // Backspace does not call the validator; it removes the second question mark, so b is offered
    // at 2.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 2}));
    EXPECT_EQ(label->text(), "a?b");
    // A newline is not inserted here: it ends the edit, drops the focus and raises onEndEdit with
    // the final text.
    engine::InputInjector::Type("\n");
    ui.Step(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"a?b"});
    EXPECT_EQ(changed, (std::vector<std::string>{"a??", "a?", "a?b"}));

    // The character limit never splits a surrogate pair; the setter raises the event.
    field->SetOnValidateInput(nullptr);
    field->SetText("");
    field->SetCharacterLimit(3);
    // The emoji needs two UTF-16 units and just one of the three is left after "ab", so the whole
    // pair is left out instead of being cut in half.
    field->Append("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(field->text(), "ab");
    field->SetText("abcdef");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(changed.back(), "abc");
}

// A 400 x 300 view with 400 x 900 content pinned at its top, scrolling vertically.
struct ScrollFixture {
    // Builds the view and lets one frame pass. That frame raises no report, which the count of one
    // in the round-trip test relies on.
    explicit ScrollFixture(UiScenario& ui, engine::ScrollRect::MovementType type) {
        view = ui.Image("View", {400, 300});
        scroll = ui.Add<engine::ScrollRect>(view);
        content = ui.Rect("Content", {400, 900}, {}, view);
        // Anchored to the view's top edge with its pivot at its own top, the content takes the
        // view's width, so a size delta of 0 across means 400. Its anchoredPosition().y is then
        // the distance scrolled: 0 at the top and 900 - 300 = 600 at the bottom.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 900});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetMovementType(type);
        // The listener captures this, so the fixture must not be moved or copied while the scroll
        // view can still report.
        scroll->onValueChanged().AddListener([this](Vector2 p) {
            reports.push_back(p);
            ++perFrame[engine::Time::frameCount()];
        });
        ui.Step();
    }
    engine::RectTransform* view = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    std::vector<Vector2> reports;
    // Reports counted by frame number; a count above 1 means that a frame reported twice.
    std::map<int, int> perFrame;
};

TEST(UiControls, ScrollViewPositionsRoundTripAndReportOnceAFrame) {
    UiScenario ui;
    ScrollFixture f(ui, engine::ScrollRect::MovementType::Elastic);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 1, 1e-4f);  // at the top
    // The position is read back without a frame in between, so the setter must move the content at
    // once.
    for (float y : {0.0f, 0.25f, 0.8f, 1.0f}) {
        f.scroll->SetVerticalNormalizedPosition(y);
        EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), y, 1e-4f) << y;
    }
    f.scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(f.content->anchoredPosition().y, 600, 1e-3f);  // the bottom shows: 900 - 300 up
    ui.Step();
    EXPECT_EQ(f.reports.size(), 1u);  // four moves in one frame: one report
    // The single report carries the position at the end of the frame, not one of those passed
    // through on the way.
    EXPECT_NEAR(f.reports.back().y, 0, 1e-4f);
    f.scroll->SetNormalizedPosition({0, 1});
    ui.Drag({640, 300}, {640, 400}, 5);
    ui.StepUntilIdle();
    // Runs long enough to take in the glide after release, so the frames that move by inertia are
    // counted along with the dragged ones.
    ui.Step(120);
    for (const auto& [frame, n] : f.perFrame) EXPECT_EQ(n, 1) << "frame " << frame;
}

TEST(UiControls, ElasticContentSpringsBackAndClampedContentStops) {
    {
        UiScenario ui;
        ScrollFixture f(ui, engine::ScrollRect::MovementType::Elastic);
        // Pulled down past the top: it follows less than the finger, then springs back.
        ui.Down({640, 360});
        ui.Step();
        // Five moves of 40 pixels take the pointer 200 down. Content that followed it fully would
        // be at -200, so a value between -200 and 0 shows the elastic resistance.
        for (int i = 1; i <= 5; ++i) {
            ui.Move({640, 360.0f - 40 * i});
            ui.Step();
        }
        const float pulled = f.content->anchoredPosition().y;
        EXPECT_LT(pulled, 0);
        EXPECT_GT(pulled, -200);
        ui.Up({640, 160});
        ui.Step(60);
        EXPECT_NEAR(f.content->anchoredPosition().y, 0, 0.5f);
        // Compared exactly: the spring has to come to a stop, not just creep ever closer to the
        // edge.
        EXPECT_EQ(f.scroll->velocity().y, 0);
    }
    {
        UiScenario ui;
        ScrollFixture f(ui, engine::ScrollRect::MovementType::Clamped);
        // Pulling down at the top must leave clamped content at 0, where elastic content would
        // follow part of the way.
        ui.Drag({640, 360}, {640, 160}, 5);
        ui.StepUntilIdle();
        EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 0);
        // Up past the bottom end: it stops where the content's bottom meets the view's.
        for (int i = 0; i < 3; ++i) {
            // Each drag goes up 250 pixels, so three ask for 750, more than the 600 there is to
            // scroll. They start at y 230, inside the view, which spans 210 to 510.
            ui.Drag({640, 230}, {640, 480}, 2);
            ui.StepUntilIdle();
        }
        ui.Step(120);
        EXPECT_NEAR(f.content->anchoredPosition().y, 600, 1e-3f);
    }
}

TEST(UiControls, InertiaGlidesToRestAfterAFling) {
    UiScenario ui;
    ScrollFixture f(ui, engine::ScrollRect::MovementType::Elastic);
    ui.Drag({640, 250}, {640, 350}, 4);  // 25 px a frame upwards
    ui.StepUntilIdle();
    const float released = f.content->anchoredPosition().y;
    // The drag ends about 100 units down, far from either end of the 600 range, so what follows is
    // inertia and not the spring.
    EXPECT_GT(f.scroll->velocity().y, 100);
    float last = released;
    int moving = 0;
    // The limit of 600 frames keeps the test from hanging if the speed does not reach zero; the
    // check on moving then fails.
    for (int i = 0; i < 600 && f.scroll->velocity().y != 0; ++i) {
        ui.Step();
        EXPECT_GE(f.content->anchoredPosition().y, last);  // slows down, never turns back
        last = f.content->anchoredPosition().y;
        ++moving;
    }
    EXPECT_EQ(f.scroll->velocity().y, 0);
    EXPECT_GT(last, released + 20);
    EXPECT_LT(moving, 600);
    const float rest = f.content->anchoredPosition().y;
    // Zero velocity must mean real rest, so ten more frames may not shift the content at all.
    ui.Step(10);
    EXPECT_EQ(f.content->anchoredPosition().y, rest);
}

TEST(UiControls, SelectableStatesShowThroughEachTransition) {
    using State = engine::Selectable::SelectionState;
    using T = engine::Selectable::Transition;
    UiScenario ui;
    auto* rt = ui.Image("Ok", {200, 80});
    auto* button = ui.Add<engine::Button>(rt);
    engine::ColorBlock colors;
    // Without a fade, the new tint is complete by the time look() reads it.
    colors.fadeDuration = 0;
    colors.highlightedColor = {1, 0, 0, 1};
    colors.pressedColor = {0, 1, 0, 1};
    colors.colorMultiplier = 0.5f;
    button->SetColors(colors);
    auto* renderer = rt->sceneObject().GetComponent<engine::CanvasRenderer>();
    std::vector<State> states;
    std::vector<float> reds;
    // Takes the logical state and the red actually sent to the renderer together, so the two lists
    // match up entry by entry.
    auto look = [&] {
        states.push_back(button->currentSelectionState());
        reds.push_back(renderer->GetColor().r);
    };
    ui.Down({640, 360});
    ui.Step(2);
    look();
    // The button spans x 540 to 740, so 900 is outside it while the pointer is still held down.
    ui.Move({900, 360});  // slides off: no longer pressed-looking
    ui.Step(2);
    look();
    ui.Up({900, 360});
    ui.Step(2);
    look();
    EXPECT_EQ(states, (std::vector<State>{State::Pressed, State::Normal, State::Normal}));
    // Pressed is pure green, so its red is 0. Normal shows 1 x 0.5 from the multiplier.
    // Highlighted would read 0.5 as well; the state list tells those two apart.
    EXPECT_EQ(reds, (std::vector<float>{0, 0.5f, 0.5f}));

    // Sprite swap: the pressed sprite overrides the image's own while pressed.
    engine::Sprite pressed;
    button->SetTransition(T::SpriteSwap);
    engine::SpriteState sprites;
    sprites.pressedSprite = engine::Ref<engine::Sprite>(&pressed);
    button->SetSpriteState(sprites);
    auto* image = rt->sceneObject().GetComponent<engine::Image>();
    ui.Down({640, 360});
    ui.Step(2);
    EXPECT_EQ(image->overrideSprite(), &pressed);
    ui.Up({640, 360});
    ui.Step(2);
    // Back to null after release, so the image draws its own sprite again.
    EXPECT_EQ(image->overrideSprite(), nullptr);

    // Animation: the state's trigger is set, the others reset.
    auto* animator = rt->sceneObject().AddComponent<engine::Animator>();
    engine::RuntimeAnimatorController controller;
    controller.AddState("Normal");
    animator->SetRuntimeAnimatorController(&controller);
    button->SetTransition(T::Animation);
    // Clears what the switch to Animation may already have called, so the list below holds just
    // the calls made by disabling the button.
    animator->ClearCalls();
    button->SetInteractable(false);
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"ResetTrigger(Normal)", "ResetTrigger(Highlighted)",
                                                          "ResetTrigger(Pressed)", "SetTrigger(Disabled)"}));
}

}  // namespace

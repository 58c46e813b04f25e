// A button tinting its children with its own state colours: faded or at once, inactive children
// left alone until the next transition, and the sprite-swap and animation transitions as on the
// engine's button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Sprite.h"
#include "engine/ui/CanvasRenderer.h"
#include "support/UiScenario.h"
#include "ui/widgets/ButtonWithChild.h"

namespace {

using State = engine::Selectable::SelectionState;
using T = engine::Selectable::Transition;

// A 200 x 100 button at the screen's centre with an icon and a label (images) as children and a
// frame below the label; pressed colour green at multiplier 0.5, fade 0.1 s.
struct ButtonFixture {
    kivtest::UiScenario ui;
    engine::RectTransform* rect = ui.Image("Ok", {200, 100});
    Core::ButtonWithChild* button = ui.Add<Core::ButtonWithChild>(rect);
    engine::RectTransform* icon = ui.Image("Icon", {20, 20}, {-50, 0}, rect);
    engine::RectTransform* label = ui.Image("Label", {60, 20}, {30, 0}, rect);
    engine::RectTransform* frame = ui.Image("Frame", {10, 10}, {}, label);

    ButtonFixture() {
        engine::ColorBlock colors;
        colors.pressedColor = {0, 1, 0, 1};
        colors.colorMultiplier = 0.5f;
        button->SetColors(colors);
        ui.Step();
    }
    static engine::Color ColourOf(engine::RectTransform* r) {
        return r->sceneObject().GetComponent<engine::CanvasRenderer>()->GetColor();
    }
    std::vector<float> greens() const {
        std::vector<float> out;
        for (auto* r : {rect, icon, label, frame}) out.push_back(ColourOf(r).g);
        return out;
    }
    std::vector<float> reds() const {
        std::vector<float> out;
        for (auto* r : {rect, icon, label, frame}) out.push_back(ColourOf(r).r);
        return out;
    }
};

TEST(ButtonWithChild, PressingFadesTheButtonAndEveryActiveDescendantTogether) {
    ButtonFixture f;
    EXPECT_EQ(f.reds(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));  // normal white at 0.5
    f.ui.Down(f.ui.ScreenCenter(*f.rect));
    f.ui.Step(2);
    EXPECT_EQ(f.button->currentSelectionState(), State::Pressed);
    const auto midway = f.reds();
    for (float r : midway) EXPECT_TRUE(r > 0 && r < 0.5f) << r;  // fading over 0.1 s
    f.ui.Step(10);
    EXPECT_EQ(f.reds(), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(f.greens(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));

    // A transition asked for at once (new colours) lands in the same frame.
    engine::ColorBlock colors = f.button->colors();
    colors.pressedColor = {0, 0, 1, 1};
    f.button->SetColors(colors);
    EXPECT_EQ(f.greens(), (std::vector<float>{0, 0, 0, 0}));
    f.ui.Up(f.ui.ScreenCenter(*f.rect));
    f.ui.StepUntilIdle();
}

TEST(ButtonWithChild, AnInactiveChildKeepsItsColourUntilTheNextTransitionAfterItIsBack) {
    ButtonFixture f;
    f.icon->sceneObject().SetActive(false);
    f.button->SetInteractable(false);  // disabled: grey at half alpha, faded
    f.ui.Step(12);
    EXPECT_FLOAT_EQ(ButtonFixture::ColourOf(f.label).a, 0.5020f * 0.5f);
    EXPECT_FLOAT_EQ(ButtonFixture::ColourOf(f.icon).a, 0.5f);  // untouched: still the normal look
    f.icon->sceneObject().SetActive(true);
    EXPECT_FLOAT_EQ(ButtonFixture::ColourOf(f.icon).a, 0.5f);
    f.button->SetColors(f.button->colors());  // the next transition, still disabled, at once
    EXPECT_FLOAT_EQ(ButtonFixture::ColourOf(f.icon).a, 0.5020f * 0.5f);
}

TEST(ButtonWithChild, SpriteSwapBackToNormalClearsTheOverride) {
    ButtonFixture f;
    engine::Sprite pressed;
    f.button->SetTransition(T::SpriteSwap);
    engine::SpriteState sprites;
    sprites.pressedSprite = engine::Ref<engine::Sprite>(&pressed);
    f.button->SetSpriteState(sprites);
    auto* image = f.rect->sceneObject().GetComponent<engine::Image>();
    f.ui.Down(f.ui.ScreenCenter(*f.rect));
    f.ui.Step(2);
    EXPECT_EQ(image->overrideSprite(), &pressed);
    f.ui.Move({5, 5});  // off the button: normal
    f.ui.Step(2);
    EXPECT_EQ(f.button->currentSelectionState(), State::Normal);
    EXPECT_EQ(image->overrideSprite(), nullptr);
    f.ui.Up({5, 5});
    f.ui.StepUntilIdle();
}

TEST(ButtonWithChild, AnimationFiresTheStateTriggerAndAnEmptyNameDoesNothing) {
    ButtonFixture f;
    auto* animator = f.rect->sceneObject().AddComponent<engine::Animator>();
    engine::RuntimeAnimatorController controller;
    controller.AddState("Normal");
    animator->SetRuntimeAnimatorController(&controller);
    f.button->SetTransition(T::Animation);
    animator->ClearCalls();
    f.button->SetInteractable(false);
    EXPECT_EQ(animator->calls(), (std::vector<std::string>{"ResetTrigger(Normal)", "ResetTrigger(Pressed)",
                                                          "ResetTrigger(Highlighted)", "ResetTrigger(Disabled)",
                                                          "SetTrigger(Disabled)"}));
    engine::AnimationTriggers triggers = f.button->animationTriggers();
    triggers.normalTrigger.clear();
    f.button->SetAnimationTriggers(triggers);
    animator->ClearCalls();
    f.button->SetInteractable(true);  // normal: no name
    EXPECT_TRUE(animator->calls().empty());
}

}  // namespace

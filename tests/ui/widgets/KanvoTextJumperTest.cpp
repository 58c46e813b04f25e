// The number jumper's slots and animator replay, and the input guard against characters outside
// the basic plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "support/UiScenario.h"
#include "ui/widgets/KanvoTextJumper.h"

namespace {

using Kiv::KanvoTextJumper;

// A jumper with slots "gotxtNum1".."gotxtNum<count>" (each with its "txtNum" text), slot `skip`
// missing its text.
KanvoTextJumper* MakeJumper(kivtest::UiScenario& ui, int count, std::vector<engine::Text*>& texts, int skip = 0) {
    // The slots and texts are built before the component is added, and callers step a frame before
    // the first jump.
    auto* root = ui.Rect("jumper", {300, 60});
    for (int i = 1; i <= count; ++i) {
        auto* slot = ui.Rect("gotxtNum" + std::to_string(i), {40, 60}, {}, root);
        // The slot itself stays, without a text, and texts gets one entry fewer. Slots count from
        // 1, so the default skip of 0 leaves none out.
        if (i == skip) continue;
        texts.push_back(ui.Add<engine::Text>(ui.Rect("txtNum", {40, 60}, {}, slot)));
    }
    return ui.Add<KanvoTextJumper>(root);
}

// Brackets keep emptied texts visible in the result.
std::string Shown(const std::vector<engine::Text*>& texts) {
    std::string out;
    for (auto* t : texts) out += "[" + t->text() + "]";
    return out;
}

TEST(KanvoTextJumper, SlotsShowOneCharacterEachAndTheAnimatorReplaysItsClip) {
    kivtest::UiScenario ui;
    std::vector<engine::Text*> texts;
    auto* jumper = MakeJumper(ui, 7, texts);
    auto* animator = jumper->sceneObject().AddComponent<engine::Animator>();
    engine::RuntimeAnimatorController controller;
    controller.AddState("bounce", 0.5f);
    animator->SetRuntimeAnimatorController(&controller);
    jumper->animators = engine::Ref<engine::Animator>(animator);
    ui.Step();
    // Filling the texts first makes the empty slots below prove that the jump clears what it does
    // not use.
    for (auto* t : texts) t->SetText("x");
    // Calls recorded during start are dropped, so index 0 is the jump's own first call.
    animator->ClearCalls();
    jumper->JumpByTextValue("123");
    EXPECT_EQ(Shown(texts), "[1][2][3][][][][]");
    EXPECT_TRUE(jumper->isPlaying());
    ASSERT_GE(animator->calls().size(), 2u);
    // The clip is replayed from its beginning, and the zero-length update follows at once, so the
    // order of the two calls matters.
    EXPECT_EQ(animator->calls()[0], "Play(bounce,0,0)");
    EXPECT_EQ(animator->calls()[1], "Update(0)");
    jumper->JumpByTextValue("123456789");
    EXPECT_EQ(Shown(texts), "[1][2][3][4][5][6][7]") << "characters beyond the slots are dropped";
    jumper->JumpByTextValue("");
    EXPECT_EQ(Shown(texts), "[1][2][3][4][5][6][7]") << "an empty string does nothing";
}

// A missing slot text: the texts are numbered by the slots that have one.
TEST(KanvoTextJumper, SlotsWithoutTextsAreSkipped) {
    kivtest::UiScenario other;
    std::vector<engine::Text*> fewer;
    auto* gappy = MakeJumper(other, 4, fewer, 2);
    other.Step();
    gappy->JumpByTextValue("ab");
    // Slots 1, 3 and 4 have texts, so "b" goes to slot 3 rather than being lost in slot 2, and the
    // last text is emptied.
    EXPECT_EQ(Shown(fewer), "[a][b][]");
}

TEST(KanvoInputFieldValidate, CharactersOutsideTheBasicPlaneBecomeTwoStars) {
    kivtest::UiScenario ui;
    auto* rect = ui.Image("name", {300, 60});
    auto* field = ui.Add<engine::InputField>(rect);
    field->SetTextComponent(ui.Add<engine::Text>(ui.Rect("label", {300, 60}, {}, rect)));
    ui.Add<Kiv::KanvoInputFieldValidate>(rect);
    ui.Step();
    // This character lies inside the basic plane and takes one UTF-16 unit, so it must survive.
    field->Append("ab中");
    field->Append("\xF0\x9F\x98\x80");  // an emoji: two UTF-16 units
    // One star replaces each UTF-16 unit, so the emoji becomes two stars though it is one
    // character and four UTF-8 bytes.
    EXPECT_EQ(field->text(), "ab中**");
}

}  // namespace

// The module's panel widgets under real pointer input: the draggable button's steps in its parent's
// units and its clicks with and without a drag, and the image partner letting go of its image.
#include <gtest/gtest.h>

#include "activity/DraggableButton.h"
#include "activity/ImagePartner.h"
#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Sprite.h"
#include "support/UiScenario.h"

namespace {

using com::quorrel::tessaly::DraggableButton;
using com::quorrel::tessaly::ImagePartner;
using Kind = engine::InputEvent::Kind;

// A draggable button in a panel drawn at twice its size, so one panel unit is two pixels.
struct DragScene {
    kivtest::UiScenario ui;
    engine::RectTransform* panel = ui.Rect("Panel", {400, 400});
    engine::RectTransform* rect = nullptr;
    DraggableButton* button = nullptr;
    std::vector<engine::Vector2> steps;
    int clicks = 0;

    DragScene() {
        panel->SetLocalScale({2, 2, 1});
        rect = ui.Image("Handle", {50, 50}, {}, panel);
        button = ui.Add<DraggableButton>(rect);
        button->onDrag().AddListener([this](engine::Vector2 step) { steps.push_back(step); });
        button->onClick().AddListener([this] { ++clicks; });
        ui.Step();
    }
};

TEST(ActivityWidgets, DragStepsArriveInParentUnitsAndSwallowTheClick) {
    DragScene s;
    const engine::Vector2 c = s.ui.ScreenCenter(*s.rect);
    s.ui.TouchAt(0, Kind::TouchDown, c);
    s.ui.TouchAt(1, Kind::TouchMove, c + engine::Vector2{20, 0});  // past the threshold: the drag begins here
    s.ui.TouchAt(2, Kind::TouchMove, c + engine::Vector2{60, 0});
    s.ui.TouchAt(3, Kind::TouchMove, c + engine::Vector2{60, 30});
    s.ui.TouchAt(4, Kind::TouchUp, c + engine::Vector2{60, 30});
    s.ui.StepUntilIdle();

    const std::vector<engine::Vector2> expected{{0, 0}, {20, 0}, {0, 15}};
    ASSERT_EQ(s.steps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(s.steps[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(s.steps[i].y, expected[i].y, 1e-3) << i;
    }
    EXPECT_EQ(s.clicks, 0);
    EXPECT_FALSE(s.button->isDragging());
    // The button never moves itself.
    EXPECT_EQ(s.ui.ScreenCenter(*s.rect), c);

    s.ui.Tap(c);
    s.ui.StepUntilIdle();
    EXPECT_EQ(s.clicks, 1);
    EXPECT_EQ(s.steps.size(), expected.size());
}

TEST(ActivityWidgets, AButtonWithoutARectangleParentRaisesNoSteps) {
    kivtest::UiScenario ui;
    auto* o = engine::SceneObject::Create("Loose");
    auto* button = o->AddComponent<DraggableButton>();
    int steps = 0;
    button->onDrag().AddListener([&](engine::Vector2) { ++steps; });
    engine::PointerEventData e;
    e.SetPosition({100, 100});
    button->OnBeginDrag(e);
    button->OnDrag(e);
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(button->isDragging());  // the drag is still on: a click now is dropped
    button->OnEndDrag(e);
    EXPECT_FALSE(button->isDragging());
}

TEST(ActivityWidgets, TheImagePartnerLetsGoOfItsImagesSpriteAndMaterial) {
    kivtest::UiScenario ui;
    auto* rt = ui.Image("Portrait", {64, 64});
    auto* image = rt->sceneObject().GetComponent<engine::Image>();
    auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(8, 8));
    auto sprite = engine::AssetStore::Add(engine::Sprite::Create("s", texture, {0, 0, 8, 8}));
    auto material = engine::AssetStore::Add(std::make_unique<engine::Material>("UI/Default"));
    image->SetSprite(sprite.Get());
    image->SetMaterial(material.Get());
    const engine::Material* defaultMaterial = ui.Image("Other", {1, 1})->sceneObject().GetComponent<engine::Image>()->material();
    auto* partner = ui.Add<ImagePartner>(rt);

    engine::Object::Destroy(partner);
    ui.Step();
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(image->material(), defaultMaterial);
}

}  // namespace

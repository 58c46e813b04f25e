// The engine's user interface as scripts reach it: a script builds a canvas with a text and an
// image, sets rect members, text, colour and alpha, and reads sizes back.
#include <memory>

#include "bindings/BindingsTestSupport.h"
#include "engine/Player.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Text.h"

namespace {

class EngineUiWrapTest : public bindings_test::BoundStateTest {
protected:
    EngineUiWrapTest() { engine::Screen::SetResolution(1280, 720); }
    void Frame() {
        clock->Advance(0.02);
        player.Step(0.02);
    }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
};

TEST_F(EngineUiWrapTest, AScriptBuildsACanvasWithATextAndAnImage) {
    L.DoString(R"(
        local function ui(name, parent)
            local o = Engine.SceneObject.New(name)
            if parent then o.transform:SetParent(parent.transform, false) end
            return o, o:AddComponent("Engine.RectTransform")
        end
        canvasObject, canvasRect = ui("Canvas")
        canvas = canvasObject:AddComponent("Engine.Canvas")
        scaler = canvasObject:AddComponent("Engine.UI.CanvasScaler")
        scaler.uiScaleMode = Engine.UI.CanvasScaler.ScaleMode.ScaleWithScreenSize
        scaler.referenceResolution = Vector2.New(640, 360)
        group = canvasObject:AddComponent("Engine.CanvasGroup")
        group.alpha = 0.5

        local titleObject
        titleObject, titleRect = ui("Title", canvasObject)
        titleRect.anchorMin = Vector2.New(0, 1)
        titleRect.anchorMax = Vector2.New(1, 1)
        titleRect.pivot = Vector2.New(0.5, 1)
        titleRect.sizeDelta = Vector2.New(-40, 30)
        titleRect.anchoredPosition = Vector2.New(0, -10)
        title = titleObject:AddComponent("Engine.UI.Text")
        title.fontSize = 10
        title.text = "hello world"
        title.color = Color.New(1, 0, 0, 1)
        title.alignment = Engine.TextAnchor.MiddleCenter

        local badgeObject
        badgeObject, badgeRect = ui("Badge", canvasObject)
        badgeRect:SetInsetAndSizeFromParentEdge(Engine.RectTransform.Edge.Left, 5, 50)
        badge = badgeObject:AddComponent("Engine.UI.Image")
        badge.color = Color.New(0, 0, 1, 0.25)
        badge.type = Engine.UI.Image.Type.Sliced
    )");
    // Scripts get fonts from resources; the test hands over the built-in one.
    Global<engine::Text*>("title")->SetFont(engine::Text::BuiltinFont());
    Frame();
    EXPECT_DOUBLE_EQ(Eval<double>("canvas.scaleFactor"), 2.0);
    EXPECT_DOUBLE_EQ(Eval<double>("canvasRect.rect.width"), 640.0) << "the screen over the scale";
    EXPECT_DOUBLE_EQ(Eval<double>("titleRect.rect.width"), 600.0);
    EXPECT_DOUBLE_EQ(Eval<double>("titleRect.offsetMax.y"), -10.0);
    EXPECT_DOUBLE_EQ(Eval<double>("title.preferredWidth"), 55.0) << "11 characters of half the size";
    EXPECT_DOUBLE_EQ(Eval<double>("title.preferredHeight"), 12.0);
    EXPECT_EQ(Eval<int>("title.canvasRenderer.vertexCount"), 44);
    EXPECT_EQ(Eval<std::string>("title.text"), "hello world");
    EXPECT_DOUBLE_EQ(Eval<double>("title.color.r"), 1.0);
    EXPECT_TRUE(Eval<bool>("title.alignment == Engine.TextAnchor.MiddleCenter"));
    EXPECT_DOUBLE_EQ(Eval<double>("badgeRect.anchoredPosition.x"), 30.0);
    EXPECT_DOUBLE_EQ(Eval<double>("badge.color.a"), 0.25);
    EXPECT_TRUE(Eval<bool>("badge.type == Engine.UI.Image.Type.Sliced"));
    EXPECT_DOUBLE_EQ(Eval<double>("badge.canvasRenderer:GetInheritedAlpha()"), 0.5);
    EXPECT_EQ(Eval<int>("badge.canvasRenderer.vertexCount"), 4);
    EXPECT_TRUE(Eval<bool>("badge.canvas == canvas"));

    // Wrong arguments are script errors, not crashes.
    EXPECT_TRUE(bindings_test::Contains(Error("titleRect:SetInsetAndSizeFromParentEdge(1, 2)"), "arguments"));
    EXPECT_TRUE(bindings_test::Contains(Error("titleRect.anchorMin = 'left'"), "Vector2"));
}

}  // namespace

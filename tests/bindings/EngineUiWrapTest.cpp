// The engine's user interface as scripts reach it: a script builds a canvas with a text and an
// image, sets rect members, text, colour and alpha, and reads sizes back; a script fills, reads,
// rewrites and disposes a vertex buffer of its own.
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/Player.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Text.h"

namespace {

// Builds interface objects from Lua, lets a frame lay them out, and then reads the results back as
// Lua expressions evaluated from C++. The fixture fixes the screen at 1280 by 720, because the
// expected sizes follow from it, and Frame has to run after the script and before sizes or vertex
// counts are read. The vertex buffer test needs no frame: it works on a buffer held by the script
// alone and follows it from filling through refused calls to clearing, disposal and collection.
// Globals set by the scripts link the building step with the checks.
class EngineUiWrapTest : public bindings_test::BoundStateTest {
protected:
    EngineUiWrapTest() { engine::Screen::SetResolution(1280, 720); }
    // Moves the clock and the player by the same amount, so the time the player reads agrees with
    // the step it is given.
    void Frame() {
        clock->Advance(0.02);
        player.Step(0.02);
    }
    // Declared before player, which is initialized from it.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
};

TEST_F(EngineUiWrapTest, AScriptBuildsACanvasWithATextAndAnImage) {
    // The title's anchors span the full width of the canvas, so its sizeDelta of -40 is taken off
    // the parent's width rather than being a width of its own. Everything checked later is a
    // global; only the two inner scene objects are local, since they are reached through their
    // components.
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
    // The scale factor, the rects and the generated vertices below are those of this frame.
    Frame();
    // Both axes agree, 1280 / 640 and 720 / 360, so the result does not depend on how width and
    // height are weighed.
    EXPECT_DOUBLE_EQ(Eval<double>("canvas.scaleFactor"), 2.0);
    EXPECT_DOUBLE_EQ(Eval<double>("canvasRect.rect.width"), 640.0) << "the screen over the scale";
    // The canvas is 640 wide, and 640 - 40 leaves 600.
    EXPECT_DOUBLE_EQ(Eval<double>("titleRect.rect.width"), 600.0);
    // The pivot sits on the top edge, so the whole height of 30 hangs below it and the top offset
    // is just the anchored -10.
    EXPECT_DOUBLE_EQ(Eval<double>("titleRect.offsetMax.y"), -10.0);
    EXPECT_DOUBLE_EQ(Eval<double>("title.preferredWidth"), 55.0) << "11 characters of half the size";
    EXPECT_DOUBLE_EQ(Eval<double>("title.preferredHeight"), 12.0);
    // Four vertices for each of the 11 characters, the space included.
    EXPECT_EQ(Eval<int>("title.canvasRenderer.vertexCount"), 44);
    EXPECT_EQ(Eval<std::string>("title.text"), "hello world");
    EXPECT_DOUBLE_EQ(Eval<double>("title.color.r"), 1.0);
    EXPECT_TRUE(Eval<bool>("title.alignment == Engine.TextAnchor.MiddleCenter"));
    // An inset of 5 plus half of the 50 width, as the position is measured to the pivot in the
    // middle.
    EXPECT_DOUBLE_EQ(Eval<double>("badgeRect.anchoredPosition.x"), 30.0);
    EXPECT_DOUBLE_EQ(Eval<double>("badge.color.a"), 0.25);
    EXPECT_TRUE(Eval<bool>("badge.type == Engine.UI.Image.Type.Sliced"));
    // Comes from the canvas group alone; the badge's own colour alpha of 0.25 is not multiplied
    // in, which would give 0.125.
    EXPECT_DOUBLE_EQ(Eval<double>("badge.canvasRenderer:GetInheritedAlpha()"), 0.5);
    // No sprite is set, so there are no borders to slice and the image is a single quad.
    EXPECT_EQ(Eval<int>("badge.canvasRenderer.vertexCount"), 4);
    EXPECT_TRUE(Eval<bool>("badge.canvas == canvas"));

    // Wrong arguments are script errors, not crashes.
    EXPECT_TRUE(bindings_test::Contains(Error("titleRect:SetInsetAndSizeFromParentEdge(1, 2)"), "arguments"));
    EXPECT_TRUE(bindings_test::Contains(Error("titleRect.anchorMin = 'left'"), "Vector2"));
}

TEST_F(EngineUiWrapTest, AScriptFillsReadsAndRewritesAVertexBufferOfItsOwn) {
    // Uses the different forms of AddVert: with a two-part or four-part texture coordinate, with a
    // whole record, and with every attribute given. Records are changed after being passed in, to
    // 99 and to -7, so that a buffer holding references would show the wrong positions.
    // PopulateUIVertex is called both with a record to fill and with an index alone, which returns
    // a new record.
    L.DoString(R"(
        vh = Engine.UI.VertexHelper.New()
        assert(vh.currentVertCount == 0 and vh.currentIndexCount == 0)
        local red = Color.New(1, 0, 0, 1)
        vh:AddVert(Vector3.New(0, 0, 0), red, Vector2.New(0.25, 0.75))
        vh:AddVert(Vector3.New(0, 10, 0), red, Vector4.New(0, 1, 0.5, 0.5))
        v = Engine.UIVertex.New()
        v.position = Vector3.New(10, 10, 0)
        v.color = Color.New(0, 0, 1, 0.5)
        vh:AddVert(v)
        vh:AddVert(Vector3.New(10, 0, 0), red, Vector4.New(1, 0, 0, 0), Vector4.New(0.5, 0.5, 0, 0),
                   Vector3.New(0, 0, 1), Vector4.New(0, 1, 0, 1))
        vh:AddTriangle(0, 1, 2)
        vh:AddTriangle(2, 3, 0)
        v.position = Vector3.New(99, 99, 0)  -- the buffer took a copy

        kept = Engine.UIVertex.New()
        filled = vh:PopulateUIVertex(kept, 1)
        copy = vh:PopulateUIVertex(0)
        copy.position = Vector3.New(-5, 0, 0)
        vh:SetUIVertex(copy, 0)
        copy.position = Vector3.New(-7, 0, 0)  -- and again a copy
    )");
    EXPECT_EQ(Eval<int>("vh.currentVertCount"), 4);
    EXPECT_EQ(Eval<int>("vh.currentIndexCount"), 6);
    EXPECT_EQ(Eval<std::string>("tostring(vh)"), "Engine.UI.VertexHelper (4 vertices, 6 indices)");
    // The value written back by SetUIVertex, not the -7 assigned to the record afterwards.
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(0).position.x"), -5.0);
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(0).uv0.y"), 0.75) << "a pair fills x and y";
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(1).uv0.z"), 0.5);
    // Still 10, although the record added here was moved to 99 later.
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(2).position.x"), 10.0);
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(2).color.b"), 1.0);
    // 0.5 * 255 is 127.5, stored as 128. The division is done in single precision and then
    // widened, to match exactly the float that the script reads.
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(2).color.a"), 128 / 255.0f) << "8-bit channels";
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(3).normal.z"), 1.0);
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(3).uv1.x"), 0.5);
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(3).tangent.y"), 1.0);
    // Vertex 1 was added without a normal, so the default fills it in.
    EXPECT_DOUBLE_EQ(Eval<double>("vh:PopulateUIVertex(1).normal.z"), -1.0) << "the simple vertex's normal";
    EXPECT_TRUE(Eval<bool>("rawequal(filled, kept) and kept.position.y == 10")) << "the given record is filled";
    EXPECT_TRUE(Eval<bool>("Engine.UIVertex.simpleVert.color.a == 1 and Engine.UIVertex.simpleVert.tangent.w == -1"));

    // Wrong arguments and indices are script errors that leave the buffer as it was.
    const struct {
        const char* code;
        const char* error;
    } wrong[] = {
        {"vh:AddTriangle(0, 1, 4)", "triangle index 4"},
        {"vh:PopulateUIVertex(4)", "out of range"},
        {"vh:SetUIVertex(v, -1)", "out of range"},
        {"vh:AddVert('corner')", "invalid arguments to method: Engine.UI.VertexHelper.AddVert"},
        {"vh:AddVert(Vector3.New(0, 0, 0), 'red', Vector2.New(0, 0))", "Color expected"},
        {"vh:PopulateUIVertex(Vector3.New(0, 0, 0), 0)", "Engine.UIVertex"},
        {"vh:PopulateUIVertex()", "arguments"},
        {"v.color = 5", "Color"},
    };
    // With four vertices the highest valid index is 3, so 4 is the first one refused; -1 covers
    // the lower end.
    for (const auto& row : wrong) EXPECT_TRUE(bindings_test::Contains(Error(row.code), row.error)) << row.code;
    EXPECT_EQ(Eval<int>("vh.currentVertCount"), 4);
    // The bad triangle began with the valid indices 0 and 1; a count of still 6 shows that they
    // were not added before 4 was refused.
    EXPECT_EQ(Eval<int>("vh.currentIndexCount"), 6);

    ASSERT_EQ(Error("vh:Clear()"), "");
    // Neither count can be negative, so a sum of zero means both are zero.
    EXPECT_EQ(Eval<int>("vh.currentVertCount + vh.currentIndexCount"), 0);

    // A disposed buffer reads as such and refuses every use; disposing twice is harmless.
    ASSERT_EQ(Error("vh:Dispose() vh:Dispose()"), "");
    EXPECT_EQ(Eval<std::string>("tostring(vh)"), "Engine.UI.VertexHelper (disposed)");
    // Reading a property counts as use as well. The message has to name the disposal, not an index
    // out of range, even where the call passes an index.
    for (const char* code : {"vh:AddVert(v)", "vh:AddTriangle(0, 0, 0)", "vh:PopulateUIVertex(0)",
                             "vh:SetUIVertex(v, 0)", "vh:Clear()", "local n = vh.currentVertCount"}) {
        EXPECT_TRUE(bindings_test::Contains(Error(code), "disposed")) << code;
    }

    // A buffer belongs to the script that made it: once dropped it is collected.
    EXPECT_TRUE(Eval<bool>(R"((function()
        local weak = setmetatable({}, {__mode = 'v'})
        weak[1] = Engine.UI.VertexHelper.New()
        weak[1]:AddVert(Engine.UIVertex.New())
        collectgarbage()
        collectgarbage()
        return weak[1] == nil
    end)())"));
}

}  // namespace

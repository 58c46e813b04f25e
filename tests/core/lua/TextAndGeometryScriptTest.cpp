// Scripts reach the geometry helpers, the colour texts, the sort order, the forbidden-word filter
// and the geometry functions of the game utilities through their real wrappers in a started state.
#include <gtest/gtest.h>

#include <string>

#include "core/ColorUtilWrap.h"
#include "core/DirtyWordFilterWrap.h"
#include "core/GeometryUtilWrap.h"
#include "core/SortTypeWrap.h"
#include "engine/Bounds.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EngineTestSupport.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "support/ScriptTestSupport.h"
#include "lunex/ObjectModel.h"
#include "lunex/ValueTypes.h"
#include "startup/CSGameUtils.h"
#include "startup/CSGameUtilsWrap.h"

namespace {

// Gives each test its own Lua state and a small scene. Scripts reach the scene objects through
// globals, and the C++ side keeps pointers to the same objects to check what the scripts did.
class ScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = std::make_unique<lunex::LuaState>();
        L->AddSearchFolder(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua");
        L->Start();
        // Modules nest, and a wrapper registers into the one that is open. The unnamed module is
        // the global table, so Framework and Kiv become global names. Each OpenModule needs its
        // own CloseModule: the first closes Framework, the second Kiv and the last the global
        // table.
        L->OpenModule();
        L->OpenModule("Framework");
        Framework_GeometryUtilWrap::Register(*L);
        Framework_ColorUtilWrap::Register(*L);
        Framework_SortTypeWrap::Register(*L);
        Framework_DirtyWordFilterWrap::Register(*L);
        L->CloseModule();
        L->OpenModule("Kiv");
        Kiv_CSGameUtilsWrap::Register(*L);
        L->CloseModule();
        L->CloseModule();

        // A camera at the origin looking along +z, 90 degrees on 1000 x 1000 pixels, and an
        // overlay canvas of that size with a 200 x 100 item whose pivot is at world (100, 100).
        camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
        // At 90 degrees the half height of the view equals the depth, as tan 45 is 1. The square
        // pixel area makes the width the same, so at depth 10 the camera sees 20 x 20 units over
        // 1000 x 1000 pixels.
        camera->SetFieldOfView(90);
        camera->SetPixelRect({0, 0, 1000, 1000});
        auto* canvasObject = engine::SceneObject::Create("Canvas");
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvasRect->SetSizeDelta({1000, 1000});
        // The canvas centre at (500, 500) puts its corners at 0 and 1000, which makes world units
        // equal to screen pixels on the overlay. The item's local (-400, -400) then lands at 500 -
        // 400 = 100 on both axes.
        canvasRect->SetLocalPosition({500, 500, 0});
        canvas = canvasObject->AddComponent<engine::Canvas>();
        auto* item = engine::SceneObject::Create("Item");
        item->transform().SetParent(canvasRect, false);
        rect = item->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({200, 100});
        rect->SetLocalPosition({-400, -400, 0});
        Global("cam", camera);
        Global("canvas", canvas);
        Global("canvasRect", canvasRect);
        Global("rect", rect);
    }
    void TearDown() override {
        // The state goes before the scene, in reverse order of the set-up, so that its references
        // to scene objects are given up while the engine still stands.
        L.reset();
        EngineTest::TearDown();
    }
    template <class T>
    void Global(const char* name, T* object) {
        kivtest::SetGlobalObject(*L, name, object);
    }
    // An empty result means that the script ran to its end. A failed assert inside the script
    // comes back as text, so comparing with "" checks all of its asserts at once.
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    // Copies a script global out as a C++ value. It has to be converted while it is still on the
    // stack, and the pop leaves the stack as it was found.
    template <class T>
    T Read(const char* global) {
        lua_getglobal(L->L(), global);
        T v = lunex::Stack<T>::Get(L->L(), -1);
        lua_pop(L->L(), 1);
        return v;
    }

    std::unique_ptr<lunex::LuaState> L;
    // Borrowed pointers to objects in the scene, which this fixture does not delete. A test that
    // destroys one of them must not use its pointer afterwards.
    engine::Camera* camera = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::RectTransform* canvasRect = nullptr;
    engine::RectTransform* rect = nullptr;
};

TEST_F(ScriptTest, GeometryUtilFromScripts) {
    // Angles wrap into [0, 360): 10 - 20 gives 350, and 180 + 180 gives 0. Component indices count
    // from 0, so index 1 is y. Screen point (1000, 750) is 500 and 250 pixels from the centre,
    // which at depth 10 is 10 and 5 units; the reference point supplies only that depth. In the
    // other direction, world x = 5 at depth 10 is pixel 750, and the offsets 10 and -20 turn (750,
    // 500) into (760, 480).
    ASSERT_EQ(Error(R"(
        local G = Framework.GeometryUtil
        local function near(a, b) return math.abs(a - b) < 1e-3 end
        assert(G.IsFloatEqual(1, 1.005) and not G.IsFloatEqual(0, 0.01))
        assert(G.IsPosEqual(Vector3(1, 2, 3), Vector3(1, 2, 3.005)))
        assert(G.SubstractAngle(10, 20) == 350 and G.AddAngle(350, 20) == 10 and G.AddAngle(180, 180) == 0)
        local n = G.GetSurfaceNormalVec(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0))
        assert(n.x == 0 and n.y == 0 and n.z == 1, "three points")
        n = G.GetSurfaceNormalVec({Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0)})
        assert(n.z == 1, "an array of corners")
        assert(near(G.CalculateAngleOfXAxis(Vector3(0, 0, 0), Vector3(-1, 1, 5)), 45))
        assert(near(G.GetViewHeight(10, cam), 20) and near(G.GetViewWith(10, cam), 20))
        local v2 = G.ChangeVector2(Vector2(1, 2), 1, 9)
        assert(v2.x == 1 and v2.y == 9)
        local v3 = G.ChangeVector3(Vector3(1, 2, 3), 2, 9)
        assert(v3.z == 9)
        local w = G.ScreenTo3DWorldPoint(Vector2(1000, 750), cam, Vector3(3, 4, 10))
        assert(near(w.x, 10) and near(w.y, 5) and near(w.z, 10))

        -- eleven arguments: eight inputs and three placeholders; the flag and three numbers back
        local ok, x, y, z = G.WorldTo2DCameraPoint(5, 0, 10, cam, canvasRect, nil, 10, -20, nil, nil, nil)
        assert(ok == true and near(x, 760) and near(y, 480) and near(z, 0), "overlay plane")

        assert(G.GetWidth(rect) == 200 and G.GetHeight(rect) == 100)
        assert(G.GetSize(rect, 0) == 200 and G.GetSize(rect, 2) == 0)
        local s = G.GetSize(rect)
        assert(s.x == 200 and s.y == 100)
        G.SetWidth(rect, 300)
        G.SetSize(rect, 1, 50)
        assert(G.GetWidth(rect) == 300 and G.GetHeight(rect) == 50)

        -- 300 x 50 around (100, 100) on the overlay: x in [-50, 250)
        assert(G.RectContainsScreenPoint(Vector3(-50, 100, 0), canvas, rect, nil))
        assert(not G.RectContainsScreenPoint(Vector3(250, 100, 0), canvas, rect, nil))
        local p = G.LocalToScreenPos(canvasRect, canvas)
        assert(p.x == 500 and p.y == 500)
        p = G.LocalToCanvasPos(canvasRect, canvas)
        assert(p.x == 0 and p.y == 0)
        p = G.ScreenToLocalPos(Vector2(520, 490), canvasRect, nil)
        assert(near(p.x, 20) and near(p.y, -10))

        G.SetAnchorPosY(rect, 8)
        assert(G.GetSpacePos == nil and G.GetSpaceRect == nil and Framework.GlobalObject == nil)
    )"), "");
    // Read from the C++ side to show that the script changed the scene object itself.
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 8);
}

TEST_F(ScriptTest, GeometryErrorsAreScriptErrors) {
    // The part is a fragment that the message must contain. An empty part is found in every text,
    // so that row only demands that some error occurs.
    struct Case {
        const char* code;
        const char* part;
    };
    for (const Case& c : {Case{"Framework.GeometryUtil.ChangeVector2(Vector2(1, 2), 2, 0)", "index"},
                          Case{"Framework.GeometryUtil.GetSurfaceNormalVec({Vector3(1, 0, 0), Vector3()})", "index"},
                          Case{"Framework.GeometryUtil.GetSize(rect, 'x')",
                               "bad argument #2 to 'GetSize'"},
                          Case{"Framework.GeometryUtil.GetViewHeight(10, nil)", ""},
                          Case{"Framework.GeometryUtil.SetSize(rect, 5, 1)", "axis"},
                          Case{"Framework.GeometryUtil.IsFloatEqual(1)", "no overload for method takes '1' arguments"}}) {
        const std::string error = Error(c.code);
        EXPECT_NE(error, "") << c.code;
        EXPECT_NE(error.find(c.part), std::string::npos) << c.code << ": " << error;
    }
    // A destroyed camera reads as destroyed, never as a dangling object.
    engine::Object::DestroyImmediate(camera);
    // The script's cam global still refers to the destroyed camera, so the wrapper has to notice
    // this itself. The next call shows that the error did not damage the state.
    EXPECT_NE(Error("Framework.GeometryUtil.GetViewHeight(10, cam)"), "");
    EXPECT_EQ(Error("assert(Framework.GeometryUtil.AddAngle(1, 2) == 3)"), "") << "the state keeps working";
}

TEST_F(ScriptTest, ColorTextsAndSortOrder) {
    auto* image = rect->sceneObject().AddComponent<engine::Image>();
    Global("img", image);
    // The second call has a malformed text and must leave the green of the first in place, unlike
    // ParseColor, which answers a bad text with transparent black. The third passes no image yet
    // succeeds, because with a bad text there is nothing to set.
    ASSERT_EQ(Error(R"(
        Framework.ColorUtil.SetImageColor(img, "#00ff00")
        Framework.ColorUtil.SetImageColor(img, "#zz0000")
        Framework.ColorUtil.SetImageColor(nil, "no colour")
        local c = Framework.ColorUtil.ParseColor("#ff000080")
        assert(c.r == 1 and c.g == 0 and c.b == 0 and math.abs(c.a - 128 / 255) < 1e-6)
        c = Framework.ColorUtil.ParseColor("#0f0")
        assert(c.g == 1 and c.a == 1, "short form, opaque")
        c = Framework.ColorUtil.ParseColor("not a colour")
        assert(c.r == 0 and c.a == 0)
        local S = Framework.SortType
        assert(S.None ~= S.Up and S.IntToEnum(2) == S.Down and S.IntToEnum(1) == S.Up)
    )"), "");
    EXPECT_EQ(image->color(), (engine::Color{0, 1, 0, 1})) << "a text that is no colour left it unchanged";
    // With a valid colour the image is really needed, so nil now fails.
    EXPECT_NE(Error("Framework.ColorUtil.SetImageColor(nil, 'red')"), "");
}

TEST_F(ScriptTest, DirtyWordFilterFromScripts) {
    // The content is split at character 10, the line feed, into two words. Filter returns a flag
    // and a text, and the two nil arguments hold the places of those outputs. Each matched
    // character is replaced by one mark, so "bad" becomes three and "worse" five. Without a hit
    // the text is nil, while CheckWithoutFilter returns its cleaned text either way.
    ASSERT_EQ(Error(R"(
        local F = Framework.DirtyWordFilter
        F.AddT2SChinese("魚=鱼")
        local f = F.New()
        f:AddContent("bad\nworse")
        f:AddKey("鱼")
        local hit, text = f:Filter("a bad day", nil, nil)
        assert(hit == true and text == "a *** day", tostring(text))
        hit, text = f:Filter("fine", nil, nil)
        assert(hit == false and text == nil)
        hit, text = f:Filter("大魚", nil, nil)
        assert(hit == true and text == "大*", "traditional forms match their simplified word")

        f.ReplacementChar = string.byte("#")
        assert(f.ReplacementChar == 35 and f.SplitStr == 10)
        hit, text = f:Filter("worse", nil, nil)
        assert(text == "#####")

        -- characters outside the basic plane are dropped and the cleaned text comes back
        hit, text = f:CheckWithoutFilter("b😀ad")
        assert(hit == true and text == "bad", text)
        hit, text = f:CheckWithoutFilter("good")
        assert(hit == false and text == "good")
        assert(tostring(f) ~= nil)
    )"), "");
    EXPECT_NE(Error("Framework.DirtyWordFilter.New():AddContentTextAsset(nil)"), "");
    EXPECT_NE(Error("Framework.DirtyWordFilter.New():Filter('x')"), "") << "the placeholders are counted";
}

TEST_F(ScriptTest, GameUtilityGeometryFunctions) {
    using Kiv::CSGameUtils;
    auto* ui = engine::SceneObject::Create("UI camera")->AddComponent<engine::Camera>();
    ui->SetPixelRect({0, 0, 1000, 800});
    // Moved back along z so that the canvas items at z = 0 lie in front of this camera.
    ui->transform().SetPosition({0, 0, -500});
    Global("uiCam", ui);
    // The results are assigned without local on purpose: only globals can be read back by name
    // after the script ends.
    ASSERT_EQ(Error(R"(
        local U = Kiv.CSGameUtils
        screenPos = U.LocalToScreenPos(rect, canvas)
        vantor = U.GetVantorPixelRect(rect, uiCam)
        native = U.GetNativePixelRect(rect, uiCam)
        bounds = U.CalculateRelativeRectTransformBounds(canvasRect, rect)
        photo = U.GetModelBestShowPositionForPhotoCamera(nil, cam, Vector2(1000, 1000), Vector3(2, 2, 2))
    )"), "");
    // The expected values come from calling the same functions directly, so these checks cover how
    // arguments and results cross between script and C++, not the geometry itself.
    EXPECT_EQ(Read<engine::Vector2>("screenPos"), CSGameUtils::LocalToScreenPos(rect, canvas));
    EXPECT_EQ(Read<engine::Rect>("vantor"), CSGameUtils::GetVantorPixelRect(rect, ui));
    EXPECT_EQ(Read<engine::Rect>("native"), CSGameUtils::GetNativePixelRect(rect, ui));
    EXPECT_EQ(Read<engine::Bounds>("bounds"), CSGameUtils::CalculateRelativeRectTransformBounds(canvasRect, rect));
    EXPECT_EQ(Read<engine::Vector3>("photo"),
              CSGameUtils::GetModelBestShowPositionForPhotoCamera(nullptr, camera, {1000, 1000}, {2, 2, 2}));
    // A fixed number as well, since the comparisons above would also hold if both sides were
    // equally wrong: the item is 200 x 100 and flat.
    EXPECT_EQ(Read<engine::Bounds>("bounds").size(), (engine::Vector3{200, 100, 0}));
    EXPECT_NE(Error("Kiv.CSGameUtils.GetVantorPixelRect(rect, nil)"), "") << "no camera is a script error";
}

}  // namespace

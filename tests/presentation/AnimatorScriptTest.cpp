// A script builds an effect from a template with a flipbook, a scroller and a spinner, tunes the
// scroller through its properties, steps frames and reads offsets and turns back through the
// engine's own wrappers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AnimatorTestSupport.h"
#include "bindings/BindingsTestSupport.h"
#include "engine/AssetStore.h"
#include "lunex/ObjectModel.h"

namespace {

// Runs Lua against a scene built from a prefab fixture, with the script itself driving the clock.
// The C++ side provides two globals, `step` to advance one frame and `template` to instantiate,
// and the checks are Lua asserts whose errors leave DoString as exceptions and fail the test.
// Because `step` is a plain C function, it reaches the running fixture through the static
// `current`, which must be set while scripts run.
class AnimatorScript : public animtest::AnimatorTest {
protected:
    void SetUp() override {
        AnimatorTest::SetUp();
        L = bindings_test::NewBoundState();
        current = this;
        // step(dt): one frame of the player, from inside the script.
        lua_pushcfunction(L->L(), [](lua_State* s) {
            // A non-numeric argument raises a Lua error before any frame is run.
            current->Frame(luaL_checknumber(s, 1));
            return 0;
        });
        lua_setglobal(L->L(), "step");
    }
    void TearDown() override {
        // The state goes before `current` is cleared, so `step` cannot be called with a null
        // fixture.
        L.reset();
        current = nullptr;
        AnimatorTest::TearDown();
    }
    // The fixture template, handed to the script as the global `template`.
    void ShareTemplate() {
        std::ifstream in(std::string(KIV_TEST_DATA_DIR) + "/presentation/fixtures/animated_effect.prefab.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto prefab = engine::Prefab::FromJson("animated_effect", text.str(), &error);
        // A fatal assertion leaves this helper but not the calling test, which would go on with
        // `template` unset.
        ASSERT_NE(prefab, nullptr) << error;
        // The asset store takes over the prefab, so it outlives this function; the script gets a
        // reference to the stored object. The push leaves one value on the stack, which
        // lua_setglobal pops.
        lunex::PushObject(L->L(), engine::AssetStore::Add(std::move(prefab)).Get());
        lua_setglobal(L->L(), "template");
    }

    static inline AnimatorScript* current = nullptr;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(AnimatorScript, AScriptTunesAndStepsATemplatesAnimatorsAndReadsThemBack) {
    ShareTemplate();
    // The scroller is tuned before step(0), since its random spreads are drawn at start; zero
    // spreads make the result exact. After 0.25 s the offsets are 0.5 * 0.25 = 0.125 and -0.25 *
    // 0.25 = -0.0625, and the spinner at 22.5 degrees has turned at 90 degrees a second. With
    // `isResetPosition` set, the next step must show (0.5, 0.25) instead of scrolling on, and the
    // flag stays set.
    L->DoString(R"LUA(
        local fx = Engine.Object.Instantiate(template)
        assert(fx.name == "Effect(Clone)", tostring(fx.name))
        local function part(name) return fx.transform:Find(name).sceneObject end
        local function offset(name)
            local v = part(name):GetComponent("Engine.MeshRenderer").material.mainTextureOffset
            return v.x, v.y
        end
        local function near(a, b) return math.abs(a - b) < 1e-4 end

        local scroller = part("Scroller"):GetComponent("Kiv.ScrollMaterialUV_ForArtist_New")
        assert(scroller == part("Scroller"):GetComponent("Kiv.ScrollMaterialUV_ForArtist_New"), "__eq")
        assert(tostring(scroller):find("ScrollMaterialUV_ForArtist_New", 1, true), tostring(scroller))
        scroller.scrollSpeed_X = 0.5
        scroller.scrollSpeed_Y = -0.25
        scroller.Random_X = 0
        scroller.Random_Y = 0
        scroller.isOffsetXRandom = false
        scroller.isOffsetYRandom = false
        assert(scroller.scrollSpeed_X == 0.5 and scroller.scrollSpeed_Y == -0.25 and not scroller.isOffsetXRandom,
               "properties read back")

        step(0)
        local fx1, fy1 = offset("Flipbook")
        assert(near(fx1, 0) and near(fy1, 0.5), "first tile " .. fx1 .. ", " .. fy1)
        step(0.25)
        local fx2, fy2 = offset("Flipbook")
        assert(near(fx2, 0.5) and near(fy2, 0.5), "second tile " .. fx2 .. ", " .. fy2)
        local sx, sy = offset("Scroller")
        assert(near(sx, 0.125) and near(sy, -0.0625), "scrolled " .. sx .. ", " .. sy)
        local spun = part("Spinner").transform.localEulerAngles
        assert(near(spun.y, 22.5) and near(spun.x, 0), "spun " .. tostring(spun))

        -- Spreads are drawn at start only; a reset holds the origin from the template.
        scroller.Random_X = 10
        assert(scroller.scrollSpeed_X == 0.5, "no new spread after start")
        scroller.isResetPosition = true
        step(0.25)
        sx, sy = offset("Scroller")
        assert(scroller.isResetPosition and near(sx, 0.5) and near(sy, 0.25), "held at the origin " .. sx .. ", " .. sy)
    )LUA");
}

TEST_F(AnimatorScript, WrongValuesForTheScrollersPropertiesAreScriptErrors) {
    // `scroller` is deliberately not local: each DoString is a chunk of its own, and the snippets
    // below reach it as a global.
    L->DoString(R"LUA(
        local go = Engine.SceneObject.New("fx")
        go:AddComponent("Engine.MeshRenderer")
        scroller = go:AddComponent("Kiv.ScrollMaterialUV_ForArtist_New")
    )LUA");
    // A string for a number, a number for a boolean, and a missing argument. Lua would treat 3 as
    // true in a condition, but the property must refuse it.
    for (const char* code : {"scroller.scrollSpeed_X = 'fast'", "scroller.isResetPosition = 3",
                             "Engine.Object.Instantiate()"}) {
        EXPECT_THROW(L->DoString(code), lunex::LuaException) << code;
    }
}

}  // namespace

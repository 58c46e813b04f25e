// A profile screen as a script builds it: an icon from an icon bundle, an avatar downloaded from
// a real HTTP server on 127.0.0.1, a countdown bar, a mirrored frame and the listeners' kinds,
// with the UI dump read over stepped frames; and a frame's mirror run by the script on a quad it
// built itself.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "bindings/BindingsTestSupport.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDump.h"
#include "resources/DynImageCache.h"
#include "resources/IconTestSupport.h"
#include "resources/WWWImageCache.h"
#include "support/ScriptTestSupport.h"
#include "ui/widgets/WidgetTypes.h"

#include "ui/widgets/PictureServer.h"  // last: see there

// The ThreadSanitizer runtime looks this hook up by its unmangled name, so it has C linkage and
// stands outside the unnamed namespace. The string drops race reports whose stacks touch the HTTP
// library; a build without the sanitizer has no use for it.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using namespace std::chrono_literals;

// The node of the dump named `name`, or null.
const nlohmann::json* Find(const nlohmann::json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    // Scalars must stop here: nlohmann's iteration over a string or number yields that value
    // itself once, so the loop below would recurse without end.
    if (!node.is_object() && !node.is_array()) return nullptr;
    for (const auto& child : node) {
        // Depth first, a node before its children, and the first match wins. The pointer leads
        // into the caller's tree and is good only while that tree lives.
        if (const auto* found = Find(child, name)) return found;
    }
    return nullptr;
}

// Fixture that builds the screen in C++ and leaves the rest to scripts: SetUp publishes the
// globals screen, bar and AVATAR, and Error runs a chunk in the test's one Lua state. Globals a
// chunk sets, such as told and timer, stay for the chunks after it.
class ProfileScreen : public restest::IconBundleTest {
protected:
    void SetUp() override {
        IconBundleTest::SetUp();
        Kiv::RegisterWidgetTypes();
        engine::SceneObject::Create("KIVStarter")->AddComponent<Framework::WWWImageCache>();
        L = bindings_test::NewBoundState();
        engine::SceneObject* canvas = engine::SceneObject::Create("Profile");
        auto* canvasRect = canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        // The countdown bar as the screen is authored: mask, picture and label.
        engine::RectTransform* bar = kivtest::AddRect("Countdown", {200, 20}, canvasRect);
        // The timer component is not added here: the script's Get(bar) does that, once mask,
        // picture and label stand in place.
        engine::RectTransform* mask = kivtest::AddRect("BarMask", {200, 20}, bar);
        kivtest::AddRect("BarImage", {200, 20}, mask)->sceneObject().AddComponent<engine::Image>();
        auto* label = kivtest::AddRect("BarText", {100, 20}, bar)->sceneObject().AddComponent<engine::Text>();
        label->SetFont(engine::Text::BuiltinFont());
        kivtest::SetGlobalObject(*L, "screen", canvas);
        kivtest::SetGlobalObject(*L, "bar", &bar->sceneObject());
        const std::string url = server.Url("/ok.png");
        lua_pushlstring(L->L(), url.data(), url.size());
        lua_setglobal(L->L(), "AVATAR");
    }
    void TearDown() override {
        // The Lua state goes first, so that its globals and listeners are gone before the image
        // cache drops what is unused.
        L.reset();
        Framework::DynImageCache::Instance().ReleaseAllUnused();
        Framework::DynImageCache::Instance().ResetForTesting();
        IconBundleTest::TearDown();
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    // Runs the condition as a Lua assert before each frame, so one that already holds costs no
    // frame. A condition that raises an error reads as not yet true and ends as false after 15
    // seconds. The limit is wall-clock time, since the avatar's download does not follow the
    // stepped frames.
    bool FramesUntil(const std::string& condition) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (Error("assert(" + condition + ")") != "") {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            web->FinishAll();
            // Gives the real download time to move on; without the pause the loop would spin
            // through frames while the socket is still waiting.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    widgettest::PictureServer server;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(ProfileScreen, IconAvatarAndCountdownShowInTheDump) {
    Serve("icons/hero", 16, 16);
    // Each listener writes to told, which makes order and count checkable later. A listener given
    // with panel gets that table as its first argument, hence 'profile icon 16x16' from self.name
    // and the size served above. Two finish listeners are added in a row to show later which one
    // survives.
    ASSERT_EQ(Error(R"(
        local Util = Framework.SceneNodeUtil
        local function child(name)
            local go = Util.AddNewChildToParent(screen, name)
            go:AddComponent('Engine.RectTransform')
            go:AddComponent('Engine.UI.Image')
            return go
        end
        told = {}
        local panel = {name = 'profile'}
        Framework.ImageDynIcon.Get(child('Icon')):SetImage('icons/hero', function(self, w, h)
            told[#told + 1] = self.name .. ' icon ' .. w .. 'x' .. h
        end, panel)
        Framework.ImageWWW.Get(child('Avatar')):SetImage(AVATAR, function() told[#told + 1] = 'avatar' end)

        local frame = Framework.UIMirror.Get(child('Frame'))
        assert(frame.mirrorType == Framework.UIMirror.MirrorType.Horizontal)
        frame.mirrorType = Framework.UIMirror.MirrorType.IntToEnum(2)
        assert(frame.mirrorType == Framework.UIMirror.MirrorType.Quarter and frame.rectTransform ~= nil)

        timer = Framework.UITimerProgressBar.Get(bar)
        assert(Framework.UIMaskProgressBar.Get(bar) == timer, 'the timer is found as a mask bar')
        timer:AddFinishListener(function() told[#told + 1] = 'host finish' end)
        timer:AddFinishListener(function(self) told[#told + 1] = self.name .. ' finish' end, panel)
        timer:StartTime(10, 0, false)
        local ok, err = pcall(timer.StartTime, timer, 'soon')
        assert(not ok and tostring(err):find('invalid arguments to method: Framework.UITimerProgressBar.StartTime', 1, true), tostring(err))
    )"), "");
    // Two entries mean that icon and avatar have both arrived. They come by different routes, so
    // their order is open and the check below accepts the icon in either slot.
    ASSERT_TRUE(FramesUntil("#told == 2"));
    // The wait took an unknown number of frames. Starting again from 0 makes the three one-second
    // frames below add up to exactly 3.
    ASSERT_EQ(Error("timer:StopTime() timer:StartTime(10, 0, false)"), "");
    for (int i = 0; i < 3; ++i) Frame(1.0);

    const nlohmann::json dump = engine::UiDump::Json();
    const auto* icon = Find(dump, "Icon");
    const auto* avatar = Find(dump, "Avatar");
    const auto* label = Find(dump, "BarText");
    ASSERT_TRUE(icon && avatar && label) << dump.dump();
    EXPECT_FALSE((*icon)["sprite"].is_null());
    EXPECT_FALSE((*avatar)["sprite"].is_null());
    // The label shows elapsed time even in a countdown, while GetPercent reports the rest: 3 of 10
    // seconds gives "3/10" and 1 - 0.3 = 0.7.
    EXPECT_EQ((*label)["text"], "3/10");
    EXPECT_EQ(Error(R"(
        assert(told[1] == 'profile icon 16x16' or told[2] == 'profile icon 16x16', table.concat(told, ','))
        assert(math.abs(timer:GetPercent() - 0.7) < 1e-5, 'a countdown reports what is left: ' .. timer:GetPercent())
    )"), "");

    // 3 + 8 = 11 seconds runs past the end at 10, where the timer finishes and the label stays.
    for (int i = 0; i < 8; ++i) Frame(1.0);
    EXPECT_EQ((*Find(engine::UiDump::Json(), "BarText"))["text"], "10/10");
    // told grew from 2 to 3, so one finish listener ran, the later one: AddFinishListener replaces
    // instead of adding. StartTime(1, 1) then starts at its own duration, so the next advance,
    // however short, completes it.
    EXPECT_EQ(Error(R"(
        assert(told[#told] == 'profile finish' and #told == 3, 'the script listener replaced the host one: ' .. table.concat(told, ','))
        timer:AddFinishListener(function() told[#told + 1] = 'host again' end)
        timer:StartTime(1, 1)
    )"), "");
    Frame(0.1);
    EXPECT_EQ(Error("assert(told[#told] == 'host again' and #told == 4, table.concat(told, ','))"), "");
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(ProfileScreen, AScriptMirrorsAQuadItBuiltForEveryMirrorType) {
    // A mirrored quad comes out as separate triangles, six vertices per part and as many indices:
    // 12 for Horizontal and Vertical, 24 for Quarter. The 200 x 100 area is split, not widened:
    // for Horizontal the first part spans x from -100 to 0 and the second 0 to 100. corners sorts
    // the distinct points of a part as text, so vertex order within a part does not matter, but
    // the order of the parts does.
    EXPECT_EQ(Error(R"(
        local go = Framework.SceneNodeUtil.AddNewChildToParent(screen, 'Frame')
        go:AddComponent('Engine.RectTransform').sizeDelta = Vector2.New(200, 100)
        go:AddComponent('Engine.UI.Image')
        local mirror = Framework.UIMirror.Get(go)
        -- The image's own quad: 200 x 100 round the centre pivot, two triangles.
        local function quad()
            local vh = Engine.UI.VertexHelper.New()
            for _, p in ipairs({{-100, -50}, {-100, 50}, {100, 50}, {100, -50}}) do
                vh:AddVert(Vector3.New(p[1], p[2], 0), Color.New(1, 0, 0, 1), Vector2.New(0, 0))
            end
            vh:AddTriangle(0, 1, 2)
            vh:AddTriangle(2, 3, 0)
            return vh
        end
        -- The distinct corners of the six vertices from `first`, sorted.
        local function corners(vh, first)
            local seen, out = {}, {}
            for i = first, first + 5 do
                local p = vh:PopulateUIVertex(i).position
                local key = string.format('%g,%g', p.x, p.y)
                if not seen[key] then seen[key] = true out[#out + 1] = key end
            end
            table.sort(out)
            return table.concat(out, ' ')
        end
        local M = Framework.UIMirror.MirrorType
        for _, row in ipairs({
            {M.Horizontal, {'-100,-50 -100,50 0,-50 0,50', '0,-50 0,50 100,-50 100,50'}},
            {M.Vertical, {'-100,-50 -100,0 100,-50 100,0', '-100,0 -100,50 100,0 100,50'}},
            {M.Quarter, {'-100,-50 -100,0 0,-50 0,0', '0,-50 0,0 100,-50 100,0',
                         '-100,0 -100,50 0,0 0,50', '0,0 0,50 100,0 100,50'}},
        }) do
            mirror.mirrorType = row[1]
            local vh = quad()
            mirror:ModifyMesh(vh)
            local n = 6 * #row[2]
            assert(vh.currentVertCount == n and vh.currentIndexCount == n, tostring(row[1]) .. ': ' .. tostring(vh))
            for k, want in ipairs(row[2]) do
                local got = corners(vh, 6 * (k - 1))
                assert(got == want, tostring(row[1]) .. ' part ' .. k .. ': ' .. got)
            end
            local last = vh:PopulateUIVertex(n - 1).color
            assert(last.r == 1 and last.g == 0, 'a copy keeps the colour')
            vh:Dispose()
        end

        -- A disabled mirror leaves the buffer alone; no buffer or a disposed one is an error.
        mirror.enabled = false
        local vh = quad()
        mirror:ModifyMesh(vh)
        assert(vh.currentVertCount == 4 and vh.currentIndexCount == 6, tostring(vh))
        local ok, err = pcall(mirror.ModifyMesh, mirror, nil)
        assert(not ok, 'no buffer')
        vh:Dispose()
        ok, err = pcall(mirror.ModifyMesh, mirror, vh)
        assert(not ok and tostring(err):find('disposed', 1, true), tostring(err))
        ok, err = pcall(mirror.ModifyMesh, mirror, go)
        assert(not ok and tostring(err):find('invalid arguments to method: Framework.UIMirror.ModifyMesh', 1, true), tostring(err))
    )"), "");
    // The failures provoked above are caught by pcall and must leave nothing in the error log.
    EXPECT_EQ(log->Errors(), 0);
}

}  // namespace

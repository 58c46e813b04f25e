// Sprite lists, frame animation and text images as scripts use them.
#include <gtest/gtest.h>

#include "engine/Image.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/UISpriteAsset.h"
#include "ui/widgets/WidgetTypes.h"

namespace {

// Sets up sprites and components in C++ and hands them to one script as globals; the script does
// the checking, and Run returns an empty string when none of its expectations raised an error.
TEST(SpriteListScript, ListsAnimationsAndTextImages) {
    kivtest::UiScriptScenario ui;
    Kiv::RegisterWidgetTypes();
    lua_State* L = ui.state().L();
    // All six share the white texture and differ only in name, which is what the frame check below
    // tells them apart by.
    for (int i = 0; i < 6; ++i) {
        auto s = engine::AssetStore::Add(
            engine::Sprite::Create("s" + std::to_string(i), engine::Ref<engine::Texture2D>(engine::Graphic::whiteTexture()), {0, 0, 1, 1}));
        lunex::PushObject(L, s.Get());
        lua_setglobal(L, ("s" + std::to_string(i)).c_str());
    }
    lunex::PushObject(L, ui.Rect("Frames", {10, 10})->sceneObject().AddComponent<engine::Image>());
    lua_setglobal(L, "image");
    lunex::PushObject(L, ui.Rect("Coin", {10, 10})->sceneObject().AddComponent<Kiv::TextImage>());
    lua_setglobal(L, "coin");

    // expect raises its error at level 2, so a message points to the failing call. Play(4.9)
    // starts at index 4, and without looping the animation ends on s5. The loop notes a name only
    // when it changes, so sixty steps shrink to "-,s4,s5"; the dash stands for steps before a
    // sprite is set.
    ASSERT_EQ(ui.Run(R"LUA(
local function expect(cond, what) if not cond then error(what, 2) end end
local list = Framework.UISpriteAsset.New()
list:Set("a", s0)
list:Set("alias", s1)
expect(list:Get("s0") == s0, "found by the sprite's own name")
expect(list:Get("alias") == nil, "not by the name given to Set")
list.sprites = {s1, s2}
expect(list:Get("s2") == s2 and list.sprites.Length == 2, "the list replaced")
list:Clear()
expect(list.sprites.Length == 0, "cleared")

local anim = Framework.UISpriteAnimation.Get(image.sceneObject)
expect(Framework.UISpriteAnimation.Get(image.sceneObject) == anim, "one per object")
anim.spriteList = {s0, s1, s2, s3, s4, s5}
anim.isLoop = false
anim.fps = 10
expect(anim.spriteList.Length == 6 and not anim.isLoop and anim.fps == 10 and anim.autoPlay, "properties")
anim:Play(4.9)  -- truncated to 4, to the last sprite
local shown = {}
for i = 1, 60 do
  Step()
  local name = image.sprite and image.sprite.name or "-"
  if shown[#shown] ~= name then shown[#shown + 1] = name end
end
expect(table.concat(shown, ",") == "-,s4,s5", "frames shown: " .. table.concat(shown, ","))

expect(coin.SpriteAssetPath == "ui/allimagetext/imagetext.asset", "the shared list's path")
coin:SetSprite("")
expect(coin.spriteName == "" and coin.sprite == nil, "an empty name shows nothing")
coin:Clear()
)LUA"),
              "");
}

}  // namespace

// Game scripts against the engine's script surface in kiv-client's own start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Client.h"
#include "e2e/engine/ScriptRun.h"
#include "engine/Type.h"
#include "pack/BundleWriter.h"

namespace {

namespace fs = std::filesystem;
using kivtest::ScriptRun;

// Every full name that a class declares with KIV_TYPE in the sources.
std::set<std::string> DeclaredTypeNames() {
    const std::regex decl(R"re(KIV_TYPE\(\s*\w+\s*,\s*[\w:<>]+\s*,\s*"([^"]+)"\s*\))re");
    std::set<std::string> names;
    const fs::path root = fs::path(KIV_TEST_DATA_DIR) / "..";
    for (const char* folder : {"src", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ClientTypes, EveryDeclaredTypeIsKnownByNameAfterTheClientRegistersIt) {
    kiv::app::RegisterClientTypes();
    const auto names = DeclaredTypeNames();
    ASSERT_GT(names.size(), 60u);
    for (const auto& name : names) {
        const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(name);
        ASSERT_NE(type, nullptr) << name << " is declared but not registered (add it to its subsystem's type list)";
        EXPECT_EQ(type->FullName(), name);
    }
}

TEST_F(ScriptRun, ComponentsAreAddedAndFoundByNameForEveryEngineType) {
    ASSERT_EQ(Run(R"LUA(
local SceneNodeUtil = Framework.SceneNodeUtil
check("add once by name", function()
    local go = Engine.SceneObject.New("camera holder")
    local cam = SceneNodeUtil.AddComponentOnce(go, "Engine.Camera")
    expect(cam ~= nil, "no camera")
    expect(SceneNodeUtil.AddComponentOnce(go, "Engine.Camera") == cam, "a second camera")
end)
check("every engine component type", function()
    for _, name in ipairs({"Engine.Camera", "Engine.Canvas", "Engine.UI.Image", "Engine.EventSystems.EventSystem",
                           "Engine.RectTransform", "Engine.MeshRenderer", "Engine.SpriteRenderer", "Engine.LineRenderer"}) do
        local go = Engine.SceneObject.New(name)
        expect(go:AddComponent(name) ~= nil, "cannot add " .. name)
        expect(go:GetComponent(name) ~= nil, "cannot find " .. name)
    end
end)
check("found under a root by name", function()
    local root = Engine.SceneObject.New("root")
    local child = Framework.SceneNodeUtil.AddNewChildToParent(root, "panel")
    local canvas = child:AddComponent("Engine.Canvas")
    expect(SceneNodeUtil.FindOffspringComponent(root, "Engine.Canvas", "panel") == canvas, "canvas not found")
end)
check("an unknown name is a script error", function()
    local ok, err = pcall(SceneNodeUtil.AddComponentOnce, Engine.SceneObject.New(), "Engine.NoSuchThing")
    expect(not ok and tostring(err):find("is no component type"), tostring(err))
end)
done()
)LUA"), 0);
    ExpectChecks({"add once by name", "every engine component type", "found under a root by name",
                  "an unknown name is a script error"});
}

TEST_F(ScriptRun, ATemplateClonedFromScriptsKeepsFieldsAndChildrenAndWakes) {
    ASSERT_EQ(Run(R"LUA(
local SceneNodeUtil = Framework.SceneNodeUtil
local template = Engine.SceneObject.New("Template")
template.layer = 3
local cam = template:AddComponent("Engine.Camera")
cam.fieldOfView = 42
local child = SceneNodeUtil.AddNewChildToParent(template, "Label")
child:AddComponent("Engine.UI.Image")
check("clone", function()
    local copy = SceneNodeUtil.Clone(template)
    expect(copy ~= template and copy.name == "Template(Clone)", copy.name)
    expect(copy.layer == 3, "layer")
    expect(copy:GetComponent("Engine.Camera").fieldOfView == 42, "camera field")
    expect(copy.transform.childCount == 1, "children")
    local label = SceneNodeUtil.FindChild(copy, "Label")
    expect(label ~= nil and label:GetComponent("Engine.UI.Image") ~= nil, "child component")
    expect(SceneNodeUtil.Clone(template, "Named").name == "Named", "named")
end)
check("prefab child", function()
    local parent = Engine.SceneObject.New("Parent")
    local item = SceneNodeUtil.AddPrefabChildToParent(parent, template, "Item")
    expect(item.name == "Item" and item.transform.parent == parent.transform, "attached")
    expect(SceneNodeUtil.AddPrefabChildToParent(parent, template).name == "Template(Clone)", "engine name")
    local ok, err = pcall(SceneNodeUtil.AddPrefabChildToParent, nil, template)
    expect(not ok, "a null parent is an error")
    ok, err = pcall(SceneNodeUtil.Clone, nil)
    expect(not ok, "a null template is an error")
end)
done()
)LUA"), 0);
    ExpectChecks({"clone", "prefab child"});
}

TEST_F(ScriptRun, LayerNamesFromThePackageAndMasks) {
    ASSERT_EQ(Run(R"LUA(
local LayerUtil, LayerMask = Framework.LayerUtil, Engine.LayerMask
check("names", function()
    expect(LayerMask.NameToLayer("Hero") == 8 and LayerUtil.NameToLayer("Monsters") == 9, "package layers")
    expect(LayerMask.LayerToName(5) == "UI" and LayerMask.LayerToName(0) == "Default", "engine layers")
    expect(LayerUtil.NameToLayer("Nothing") == -1 and LayerMask.LayerToName(40) == "", "unknown")
end)
check("masks", function()
    expect(LayerUtil.GetLayerMask("Hero", "UI", "Nothing") == 256 + 32, "by names")
    expect(LayerUtil.GetLayerMask(0, 5) == 33 and LayerUtil.GetLayerMask(32) == 1 and LayerUtil.GetLayerMask() == 0, "numbers")
    expect(LayerUtil.GetLayerMask(-1) == -2147483648, "layer -1 is bit 31")
    expect(LayerMask.GetMask("Monsters") == 512, "engine mask")
    expect(LayerUtil.GetLayerMaskUnion(1, 4, 4) == 5 and LayerUtil.GetLayerMaskUnion() == 0, "union")
    expect(not pcall(LayerUtil.GetLayerMask, "Hero", 3), "names and numbers mixed")
end)
check("objects on named layers", function()
    local go = Engine.SceneObject.New()
    Framework.SceneNodeUtil.AddNewChildToParent(go)
    Framework.SceneNodeUtil.SetLayerRecursively(go, LayerUtil.NameToLayer("Hero"))
    expect(go.transform:GetChild(0).sceneObject.layer == 8, "layer")
end)
done()
)LUA",
                  [](nlohmann::json& scenes) { scenes["layers"] = {{"8", "Hero"}, {"9", "Monsters"}}; }),
              0);
    ExpectChecks({"names", "masks", "objects on named layers"});
}

TEST_F(ScriptRun, RenderersOfASubTreeHideAndTakeAColour) {
    ASSERT_EQ(Run(R"LUA(
local SceneNodeUtil = Framework.SceneNodeUtil
local root = Engine.SceneObject.New("Root")
local mesh = root:AddComponent("Engine.MeshRenderer")
local shared = Engine.Material.New("Unlit")
mesh.sharedMaterial = shared
local child = SceneNodeUtil.AddNewChildToParent(root, "Child")
local sprite = child:AddComponent("Engine.SpriteRenderer")
local hidden = SceneNodeUtil.AddNewChildToParent(child, "Hidden")
local line = hidden:AddComponent("Engine.LineRenderer")
hidden:SetActive(false)
check("set visible", function()
    SceneNodeUtil.SetVisible(root, false)
    expect(not mesh.enabled and not sprite.enabled and not line.enabled, "all hidden, inactive ones too")
    expect(not mesh.isVisible, "not visible")
    SceneNodeUtil.SetVisible(root, true)
    expect(mesh.enabled and sprite.enabled and line.enabled and mesh.isVisible and not line.isVisible, "shown")
    expect(not pcall(SceneNodeUtil.SetVisible, nil, true), "a null object is an error")
end)
check("material colour", function()
    SceneNodeUtil.SetRendererMaterialColor(root, Color.New(1, 0, 0, 1))
    expect(mesh.material.color == Color.New(1, 0, 0, 1), "mesh")
    expect(line.material.color == Color.New(1, 0, 0, 1), "inactive line")
    expect(shared.color == Color.New(0, 0, 0, 0), "the shared material keeps its colour")
    expect(mesh.material ~= shared and mesh.material.name:find("Instance"), "own copy")
end)
check("renderer members", function()
    line.positionCount = 2
    line:SetPosition(1, Vector3.New(3, 4, 0))
    expect(line:GetPosition(1) == Vector3.New(3, 4, 0) and line.bounds.size == Vector3.New(3, 4, 0), "line")
    sprite.sortingOrder = 3
    expect(sprite.sortingOrder == 3 and sprite.color == Color.New(1, 1, 1, 1), "sprite")
end)
done()
)LUA"), 0);
    ExpectChecks({"set visible", "material colour", "renderer members"});
}

TEST_F(ScriptRun, ScriptsYieldOnAssetRoutinesAndGetTheAssetOnce) {
    // Two one-asset bundles in the package, and one that is no bundle at all.
    std::string err;
    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    fs::create_directories(Package() / "Android/demo");
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/card.data", "demo/card.data",
                                     {{"assets/gameassets/demo/card.txt", "text", text("card text"), nullptr}}, err))
        << err;
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/two.data", "demo/two.data",
                                     {{"assets/gameassets/demo/two.txt", "text", text("two text"), nullptr}}, err))
        << err;
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/multi.data", "demo/multi.data",
                                     {{"assets/gameassets/demo/a.txt", "text", text("a"), nullptr},
                                      {"assets/gameassets/demo/b.txt", "text", text("b"), nullptr}},
                                     err))
        << err;
    kivtest::WriteBinaryFile(Package() / "Android/demo/broken.data", text("not a bundle"));
    ASSERT_EQ(Run(R"LUA(
local RC = Framework.ResourceCache.Instance
local results = {}
local function note(name, value) results[#results + 1] = name .. "=" .. tostring(value) end
local function load(path)
    local res
    RC:GetResource(path, function(r) res = r end)
    while res == nil do coroutine.step() end
    return res
end
coroutine.start(function()
    local card = load("demo/card")
    check("bundle loaded", function() expect(card.IsSuccess, tostring(card.ErrorText)) end)
    local calls, got = 0, nil
    local routine = card:GetAssetAsync(function(asset) calls = calls + 1; got = asset end)
    expect(not routine.started, "not started before it is run")
    coroutine.waitfor(routine)
    check("yield on GetAssetAsync", function()
        expect(calls == 1, "calls " .. calls)
        expect(got ~= nil and got.name == "card", tostring(got))
        expect(routine.started, "started")
        expect(not pcall(coroutine.waitfor, routine), "a routine runs once")
    end)
    local multi = load("demo/multi")
    local missing = 0
    coroutine.waitfor(multi:GetAssetAsync("nothing", nil, function(asset) missing = missing + 1; got = asset end))
    check("missing name gives null once", function() expect(missing == 1 and got == nil, tostring(got)) end)

    local broken = load("demo/broken")
    local failed, value = 0, "unset"
    coroutine.waitfor(broken:GetAssetAsync(function(asset) failed = failed + 1; value = asset end))
    check("failed bundle gives null once", function()
        expect(not broken.IsSuccess, "the broken bundle failed")
        expect(failed == 1 and value == nil, tostring(value))
    end)

    local two = load("demo/two")
    two.NeedPreLoad = true
    local preloaded = 0
    local host = Engine.SceneObject.New("Routine host"):AddComponent("Engine.Camera")
    local pre = host:StartRoutine(two:PreloadAssetBundleAsset(function(res) preloaded = preloaded + 1 end))
    while preloaded == 0 do coroutine.step() end
    check("preload through a component", function()
        expect(preloaded == 1 and pre.started and not pre.isRunning, "preloaded " .. preloaded)
        expect(two.AssetObject ~= nil and two.AssetObject.name == "two", "cached asset")
    end)
    coroutine.step()
    check("still once", function() expect(calls == 1 and missing == 1 and failed == 1 and preloaded == 1) end)
    done()
end)
)LUA"), 0);
    ExpectChecks({"bundle loaded", "yield on GetAssetAsync", "missing name gives null once", "failed bundle gives null once",
                  "preload through a component", "still once"},
                 {"Not a zip archive", "path:demo/broken"});
}

}  // namespace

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
#include "engine/Texture.h"
#include "engine/Type.h"
#include "pack/BundleWriter.h"

namespace {

namespace fs = std::filesystem;
using kivtest::ScriptRun;

// Every full name that a class declares with KIV_TYPE in the sources.
std::set<std::string> DeclaredTypeNames() {
    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote. Group 1 is the quoted name: KIV_TYPE(Foo,
    // engine::Component, "Game.Foo") yields Game.Foo. The \s* parts also match line breaks, so a
    // declaration wrapped over two lines is found.
    const std::regex decl(R"re(KIV_TYPE\(\s*\w+\s*,\s*[\w:<>]+\s*,\s*"([^"]+)"\s*\))re");
    std::set<std::string> names;
    const fs::path root = fs::path(KIV_TEST_DATA_DIR) / "..";
    for (const char* folder : {"src", "app"}) {
        // The iterator throws when a folder does not exist, so a moved source tree fails the test
        // instead of giving a shorter list.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            // Only headers are read: a type declared in a .cpp file, as test components are, is
            // not required to be registered.
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The match iterators point into this string, so it needs a name and must outlive the
            // loop. Reading the file whole, not line by line, is what lets a wrapped declaration
            // match.
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
        }
    }
    return names;
}

// Compares the source text with the registry at run time. Scenes and scripts create components by
// their full name, so a type that is declared but left out of registration would compile and then
// fail only when something asks for it.
TEST(ClientTypes, EveryDeclaredTypeIsKnownByNameAfterTheClientRegistersIt) {
    kiv::app::RegisterClientTypes();
    const auto names = DeclaredTypeNames();
    // A floor, not an exact count: if the folders or the macro's form changed so that nothing
    // matched, the loop below would have nothing to check and the test would pass without testing
    // anything.
    ASSERT_GT(names.size(), 60u);
    for (const auto& name : names) {
        const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(name);
        // Stops at the first missing name, because the next line dereferences the pointer.
        ASSERT_NE(type, nullptr) << name << " is declared but not registered (add it to its subsystem's type list)";
        // The type found must also report the name it was looked up by, so a registration under
        // another class's name is noticed.
        EXPECT_EQ(type->FullName(), name);
    }
}

// Covers the string route to components from Lua: adding, getting, searching below a root, and the
// error for a name that is no component type.
TEST_F(ScriptRun, ComponentsAreAddedAndFoundByNameForEveryEngineType) {
    // The Lua text contains a closing parenthesis followed by a quote, so the raw string is
    // delimited with LUA. Asking twice for one camera must return the same component, which the
    // script compares with ==. The unknown name is called through pcall, so the error arrives as a
    // value and its message can be matched without ending the script.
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
    // These names repeat the script's check calls, so a check that is added or renamed in the Lua
    // text needs the same change here.
    ExpectChecks({"add once by name", "every engine component type", "found under a root by name",
                  "an unknown name is a script error"});
}

// Cloning must copy the component fields and the children along with the object itself, and the
// copy must be a separate object.
TEST_F(ScriptRun, ATemplateClonedFromScriptsKeepsFieldsAndChildrenAndWakes) {
    // The template's values differ from the defaults, so equality in the copy shows that they were
    // carried over: the field of view is 42, where a new camera has 60. Without a name the copy is
    // called "Template(Clone)"; a name given by the caller replaces that whole text and is not put
    // before the suffix. A nil template or parent raises a script error, which pcall turns into
    // false.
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

// Layer names come from two places, the engine's own (Default 0, UI 5) and the package's
// scenes.json, and both must work in one lookup and in one mask.
TEST_F(ScriptRun, LayerNamesFromThePackageAndMasks) {
    // A mask sets one bit for each layer. Hero is 8 and UI is 5, so their mask is 256 + 32, and
    // the unknown name adds nothing although its lookup gives -1. Numbers wrap at 32 bits: layer
    // 32 is bit 0 and gives 1, while layer -1 is bit 31, which reads as -2147483648 in a signed
    // integer. The union takes finished masks and not layers, so 1, 4 and 4 give 5, the repeated 4
    // changing nothing. The function passed after the script adds the two package layers to
    // scenes.json, keyed by number as text.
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

// Uses one renderer of each of three kinds at three depths, the deepest on an inactive object, to
// show that the walk over the tree does not skip inactive children.
TEST_F(ScriptRun, RenderersOfASubTreeHideAndTakeAColour) {
    // The line renderer separates two ideas: after SetVisible(root, true) it is enabled, yet
    // isVisible stays false because its object is inactive. Setting the colour gives each renderer
    // a material of its own, so the shared one must keep its old colour; otherwise other users of
    // that material would be tinted too. In the last check the line's point 0 is still at the
    // origin and point 1 is at (3, 4, 0), so the bounds have size (3, 4, 0).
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

// Follows the asset callbacks through success, a missing name, a failed bundle and a preload. The
// callbacks are counted, since both a lost call and a second call would be errors.
TEST_F(ScriptRun, ScriptsYieldOnAssetRoutinesAndGetTheAssetOnce) {
    // Two one-asset bundles in the package, and one that is no bundle at all.
    std::string err;
    // WriteBundle takes an asset's content as bytes, so the literals are converted here.
    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    fs::create_directories(Package() / "Android/demo");
    // The script asks for "demo/card": the platform folder Android and the .data ending are added
    // to that path on the way to the file.
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/card.data", "demo/card.data",
                                     {{"assets/gameassets/demo/card.txt", "text", text("card text"), nullptr}}, err))
        << err;
    // The preload gets a bundle of its own, so its asset has not already been fetched by an
    // earlier check.
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/two.data", "demo/two.data",
                                     {{"assets/gameassets/demo/two.txt", "text", text("two text"), nullptr}}, err))
        << err;
    // Two assets, neither with the name the script asks for, so the request fails on the name
    // while the bundle itself is good.
    ASSERT_TRUE(kivpack::WriteBundle(Package() / "Android/demo/multi.data", "demo/multi.data",
                                     {{"assets/gameassets/demo/a.txt", "text", text("a"), nullptr},
                                      {"assets/gameassets/demo/b.txt", "text", text("b"), nullptr}},
                                     err))
        << err;
    // The file exists but cannot be opened as a bundle, so the failure comes from reading it and
    // not from a missing path.
    kivtest::WriteBinaryFile(Package() / "Android/demo/broken.data", text("not a bundle"));
    // The load helper steps one frame at a time until its callback has delivered a resource. A
    // routine from GetAssetAsync does nothing until it is waited for, and a second wait on it is
    // an error. Before the failing requests got still holds the card and value holds "unset", so
    // finding nil there proves that the callback ran and passed null. The preload is started
    // through a component instead of the coroutine. The extra step before the last check leaves a
    // late duplicate call one more frame to show up in the counts.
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
    // The second list holds the error texts that the broken bundle is expected to log.
    ExpectChecks({"bundle loaded", "yield on GetAssetAsync", "missing name gives null once", "failed bundle gives null once",
                  "preload through a component", "still once"},
                 {"Not a zip archive", "path:demo/broken"});
}

// Activation is held back on purpose, which makes the state between loaded and active observable
// from a script.
TEST_F(ScriptRun, AScriptLoadsASceneOverFramesAndActivatesIt) {
    // Five frames of progress are sampled while activation is off: the value must rise from the
    // first sample to the third and stand at 0.9 by the fifth, without the scene being valid yet.
    // The comparison allows 1e-5 because a single-precision 0.9 is not equal to Lua's double 0.9.
    // Once activation is allowed, waiting on the operation brings progress to 1, and the scene
    // count of 2 shows that the additive load kept the starting scene.
    ASSERT_EQ(Run(R"LUA(
local SM = Engine.SceneManagement
coroutine.start(function()
    local op = SM.SceneManager.LoadSceneAsync("Level", SM.LoadSceneMode.Additive)
    op.allowSceneActivation = false
    local seen = {}
    for i = 1, 5 do
        coroutine.step()
        seen[#seen + 1] = op.progress
    end
    check("progress", function()
        expect(seen[1] > 0 and seen[1] < seen[3], "rises: " .. table.concat(seen, ","))
        expect(math.abs(seen[5] - 0.9) < 1e-5 and not op.isDone, "held at 0.9")
        expect(not SM.SceneManager.GetSceneByName("Level"):IsValid(), "not active yet")
    end)
    op.allowSceneActivation = true
    coroutine.waitfor(op)
    check("activated", function()
        expect(op.isDone and op.progress == 1, "done")
        expect(SM.SceneManager.GetSceneByName("Level").isLoaded, "loaded")
        expect(Engine.SceneObject.Find("Level Root") ~= nil, "its objects")
        expect(SM.SceneManager.sceneCount == 2, "additive")
    end)
    done()
end)
)LUA",
                  [](nlohmann::json& scenes) {
                      // The script can load the scene by name because it is added to the package's
                      // list here. The braces matter: nlohmann::json turns a list of pairs that
                      // start with a string into an object and other lists into an array, so the
                      // extra pair around the "Level Root" object makes "objects" an array of one.
                      scenes["scenes"].push_back({{"name", "Level"}, {"objects", {{{"name", "Level Root"}}}}});
                  }),
              0);
    ExpectChecks({"progress", "activated"});
}

// A short mono 16-bit WAV file.
std::vector<std::uint8_t> SmallWav() {
    std::vector<std::uint8_t> v = {'R', 'I', 'F', 'F'};
    // Writes the low n bytes of x with the lowest first, the byte order WAV uses: 8000 in four
    // bytes becomes 40 1F 00 00.
    auto put = [&](std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // The RIFF size counts what follows this field: 4 for "WAVE", 8 + 16 for the format chunk with
    // its header, and 8 + 8 for the data chunk with its header. That is 44, in a file of 52 bytes.
    put(4 + 8 + 16 + 8 + 8, 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // In order: format chunk size 16, PCM, one channel, 8000 samples a second, 16000 bytes a
    // second, 2 bytes a frame, 16 bits a sample. The byte rate is derived, 8000 x 1 channel x 2
    // bytes, so it has to follow a change to the others.
    for (auto [x, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) put(x, n);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    // Four samples of two bytes each. A different sample count changes this size, the RIFF size
    // above and the count of 4 that the AudioClip entry expects.
    put(8, 4);
    for (int i = 0; i < 4; ++i) put(static_cast<std::uint32_t>(i * 1000), 2);
    return v;
}

// Every class, enumeration and static library that the engine's modules hold is listed from the
// script side, and one member of each is called. A class the list does not know fails the test,
// so a new engine wrapper comes with its line here.
TEST_F(ScriptRun, EveryRegisteredEngineClassAnswersOneMember) {
    std::string err;
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // The picture is encoded by the engine when the test runs, so no binary file has to be kept
    // with the tests. It travels as a std::string only to go through the same bytes helper as the
    // text assets.
    const std::string png = [] {
        engine::Texture2D t(4, 4);
        auto p = t.EncodeToPNG();
        return std::string(p.begin(), p.end());
    }();
    // One bundle supplies the asset classes that need a real file behind them. The atlas refers to
    // the picture by its full asset name, so the two must stay in step. The shader is found by the
    // name inside its text, Kit/Flat, and not by its file name. The manifest lists a single
    // bundle, which is the length its entry checks.
    ASSERT_TRUE(kivpack::WriteBundle(
        Package() / "Android/demo/kit.data", "demo/kit.data",
        {{"assets/gameassets/demo/pic.png", "texture", bytes(png), nullptr},
         {"assets/gameassets/demo/atlas.json", "atlas",
          bytes(R"({"texture": "assets/gameassets/demo/pic.png", "sprites": [{"name": "dot", "rect": [0, 0, 2, 2]}]})"),
          nullptr},
         {"assets/gameassets/demo/beep.wav", "audio", SmallWav(), nullptr},
         {"assets/gameassets/demo/flat.shader", "shader", bytes("Shader \"Kit/Flat\" { }"), nullptr},
         {"assets/gameassets/demo/note.txt", "text", bytes("note"), nullptr},
         {"assets/gameassets/demo/manifest.json", "manifest",
          bytes(R"({"format": 1, "bundles": [{"name": "demo/kit.data", "hash": "00000000000000000000000000000000", "dependencies": []}]})"),
          nullptr}},
        err))
        << err;
    // The two lists are compared both ways: a registered class without an entry in calls fails,
    // and so does an entry whose class is no longer registered. Each entry must return a true
    // value, so those that call something without a result return true themselves. Entries run in
    // sorted order on one shared object, and those that need a component another entry may have
    // added use AddComponentOnce. The test-only classes join the table only when present, since
    // otherwise the second comparison would fail on them.
    ASSERT_EQ(Run(R"LUA(
local SM = Engine.SceneManagement
local go = Engine.SceneObject.New("Probe")
local cam = go:AddComponent("Engine.Camera")
local kit = Engine.AssetBundle.LoadFromFile(Engine.Application.streamingAssetsPath .. "/Android/demo/kit.data")
local function asset(name) return kit:LoadAsset("assets/gameassets/demo/" .. name) end
local calls = {
    Object = function() return Engine.Object.GetInstanceID(go) ~= 0 end,
    Component = function() return Engine.Component.GetComponent(cam, "Engine.Camera") == cam end,
    Transform = function() return go.transform.childCount == 0 end,
    Space = function() return Engine.Space.Self ~= Engine.Space.World end,
    SceneObject = function() return go.activeSelf end,
    Rect = function() return Engine.Rect.New(0, 0, 2, 2).width == 2 end,
    Matrix4x4 = function() return Engine.Matrix4x4.identity.m33 == 1 end,
    Time = function() return Engine.Time.frameCount > 0 end,
    Camera = function() return cam.fieldOfView == 60 end,
    LayerMask = function() return Engine.LayerMask.NameToLayer("UI") == 5 end,
    Bounds = function() return Engine.Bounds.New(Vector3.zero, Vector3.one).size == Vector3.one end,
    Material = function() return not Engine.Material.New("Unlit"):HasProperty("_Color") end,
    Renderer = function() return Framework.SceneNodeUtil.AddComponentOnce(go, "Engine.MeshRenderer").sortingOrder == 0 end,
    MeshRenderer = function() return Framework.SceneNodeUtil.AddComponentOnce(go, "Engine.MeshRenderer").meshName == "" end,
    SpriteRenderer = function() return not go:AddComponent("Engine.SpriteRenderer").flipX end,
    LineRenderer = function() return go:AddComponent("Engine.LineRenderer").positionCount == 0 end,
    RenderTexture = function() return not Engine.RenderTexture.New(4, 4, 0):IsCreated() end,
    RenderTextureFormat = function() return Engine.RenderTextureFormat.ARGBHalf ~= Engine.RenderTextureFormat.ARGB32 end,
    FilterMode = function() return Engine.FilterMode.Point ~= nil end,
    TextureFormat = function() return Engine.TextureFormat.RGB24 ~= nil end,
    CameraClearFlags = function() return cam.clearFlags == Engine.CameraClearFlags.Skybox end,
    DepthTextureMode = function() return cam.depthTextureMode == Engine.DepthTextureMode.None end,
    HideFlags = function() return cam.hideFlags == Engine.HideFlags.None end,
    Graphics = function() Engine.Graphics.Blit(nil, nil) return true end,
    SystemInfo = function() return Engine.SystemInfo.supportsImageEffects end,
    Light = function() return go:AddComponent("Engine.Light").intensity == 1 end,
    FogMode = function() return Engine.FogMode.Linear ~= Engine.FogMode.Exponential end,
    RenderSettings = function() return not Engine.RenderSettings.fog end,
    Routine = function() return not Framework.Resource.New():GetAssetAsync(function() end).started end,
    AsyncOperation = function() return Engine.Resources.UnloadUnusedAssets().isDone end,
    RuntimePlatform = function() return Engine.RuntimePlatform.Android ~= nil end,
    LogType = function() return Engine.LogType.Error ~= Engine.LogType.Log end,
    Application = function() return Engine.Application.targetFrameRate ~= nil end,
    Screen = function() return Engine.Screen.width > 0 end,
    PlayerPrefs = function() return not Engine.PlayerPrefs.HasKey("no such key") end,
    Debug = function() Engine.Debug.Log("[listing] debug") return true end,
    Resources = function() return Engine.Resources.LoadText("IgnorePreferences/GameConst") ~= nil end,
    Texture = function() return asset("pic.png").width == 4 end,
    Texture2D = function() return Engine.Texture2D.New(2, 3).height == 3 end,
    Sprite = function() return asset("atlas.json"):GetSprite("dot").pixelsPerUnit > 0 end,
    SpriteAtlas = function() return asset("atlas.json").spriteCount == 1 end,
    Shader = function() return asset("flat.shader") ~= nil and Engine.Shader.Find("Kit/Flat") ~= nil end,
    AudioClip = function() return asset("beep.wav").samples == 4 end,
    TextAsset = function() return asset("note.txt").text == "note" end,
    AssetBundle = function() return kit:Contains("assets/gameassets/demo/note.txt") end,
    AssetBundleCreateRequest = function()
        return Engine.AssetBundle.LoadFromFileAsync("/no/such/bundle.data") ~= nil end,
    AssetBundleRequest = function() return kit:LoadAssetAsync("assets/gameassets/demo/note.txt") ~= nil end,
    AssetBundleManifest = function() return asset("manifest.json"):GetAllAssetBundles().Length == 1 end,
    WebRequest = function() return Engine.WebRequest.Get("http://127.0.0.1:9/").method == "GET" end,
    WebRequestAsyncOperation = function() return true end,
    RectTransformUtility = function()
        return not Engine.RectTransformUtility.RectangleContainsScreenPoint(
            go:AddComponent("Engine.RectTransform"), Vector2.New(5000, 5000), nil) end,
    AudioSource = function() return not go:AddComponent("Engine.AudioSource").isPlaying end,
    FullScreenMovieControlMode = function() return Engine.FullScreenMovieControlMode.Full ~= nil end,
    RectTransform = function() return Engine.SceneObject.New("Rect"):AddComponent("Engine.RectTransform").pivot ~= nil end,
    RenderMode = function() return Engine.RenderMode.WorldSpace ~= nil end,
    TextAnchor = function() return Engine.TextAnchor.MiddleCenter ~= nil end,
    FontStyle = function() return Engine.FontStyle.Bold ~= nil end,
    HorizontalWrapMode = function() return Engine.HorizontalWrapMode.Wrap ~= nil end,
    VerticalWrapMode = function() return Engine.VerticalWrapMode.Truncate ~= nil end,
    Canvas = function() return go:AddComponent("Engine.Canvas").scaleFactor == 1 end,
    CanvasGroup = function() return go:AddComponent("Engine.CanvasGroup").alpha == 1 end,
    CanvasRenderer = function() return go:AddComponent("Engine.CanvasRenderer"):GetAlpha() == 1 end,
    UIVertex = function() return Engine.UIVertex.New().normal.z == -1 end,
    Input = function() return Engine.Input.touchCount == 0 end,
    Touch = function() return not pcall(Engine.Input.GetTouch, 0) end,
    TouchPhase = function() return Engine.TouchPhase.Began ~= Engine.TouchPhase.Ended end,
    KeyCode = function() return Engine.KeyCode.LeftControl ~= nil end,
    Animator = function() return not go:AddComponent("Engine.Animator").isInitialized end,
    RuntimeAnimatorController = function() return Engine.RuntimeAnimatorController.New().stateCount == 0 end,
    AnimatorStateInfo = function()
        return Framework.SceneNodeUtil.AddComponentOnce(go, "Engine.Animator"):GetCurrentAnimatorStateInfo(0).name == "" end,
    AnimatorClipInfo = function()
        return Framework.SceneNodeUtil.AddComponentOnce(go, "Engine.Animator"):GetCurrentAnimatorClipInfo(0).Length == 0 end,
    AnimationEvent = function() return Engine.AnimationEvent.New().functionName == "" end,
    AnimationClip = function() return Engine.AnimationClip.New("c", 2, false).length == 2 end,
    Animation = function() return not go:AddComponent("Engine.Animation").isPlaying end,
    ParticleSystem = function() return go:AddComponent("Engine.ParticleSystem").main.simulationSpeed == 1 end,
    ["SceneManagement.LoadSceneMode"] = function() return SM.LoadSceneMode.Additive ~= nil end,
    ["SceneManagement.Scene"] = function() return SM.SceneManager.GetActiveScene().name == "Start" end,
    ["SceneManagement.SceneManager"] = function() return SM.SceneManager.sceneCountInBuildSettings == 1 end,
}
-- Test input is registered only where a test or --input turned it on.
if Engine.TestInput then calls.TestInput = function() return Engine.TestInput.pendingCount == 0 end end
if Engine.TestRender then calls.TestRender = function() return Engine.TestRender.liveTemporaries == 0 end end
-- The registry's own class tables carry metatables; plain modules (of delegate constructors)
-- hold none of their own members.
local function isClass(t) return type(t) == "table" and getmetatable(t) ~= nil end
local listed = {}
local function list(prefix, module)
    for name, value in pairs(module) do
        if isClass(value) then listed[#listed + 1] = prefix .. name end
    end
end
list("", Engine)
list("SceneManagement.", Engine.SceneManagement)
table.sort(listed)
check("listing", function()
    expect(#listed >= 30, "only " .. #listed .. " classes")
    local seen = {}
    for _, name in ipairs(listed) do
        seen[name] = true
        local call = calls[name]
        expect(call ~= nil, "no member call listed for Engine." .. name)
        local ok, result = pcall(call)
        expect(ok and result, "Engine." .. name .. ": " .. tostring(result))
    end
    for name in pairs(calls) do expect(seen[name], "Engine." .. name .. " is not registered") end
    Framework.CLogger.ForceLog("[listing] " .. table.concat(listed, ","))
end)
done()
)LUA"), 0);
    // The AssetBundleCreateRequest entry opens a path that does not exist just to obtain the
    // request object, so an error naming that path is expected in this run.
    ExpectChecks({"listing"}, {"/no/such/bundle.data"});
}

}  // namespace

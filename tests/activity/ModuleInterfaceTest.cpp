// The module's own scripts against their interface in a real module state: true-first results,
// answers by call id (dropped before the state exists) and their result texts, scene objects moved
// and copied, panels created, refused, destroyed and shown images, and each group's entry scripts
// run once per state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "activity/ActivityTypes.h"
#include "activity/CSharpInterface.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/PanelManager.h"
#include "activity/RemoteConfig.h"
#include "activity/Tessaly.h"
#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/Prefab.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Text.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"
#include "ModuleStateFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace com::quorrel::tessaly;

using activity_test::ModuleInterface;

// Results counts what an expression list returned and joins the values after that count. Lua cuts
// a call to its first value unless it stands last in the list, so two GetFunctionSwitch calls give
// three values: true from the first, then true and false from the second.
TEST_F(ModuleInterface, ScriptCallsReturnTrueFirstAndReachTheFacade) {
    StartState();
    // Sounds are recorded in the same list as log lines, under level 9 as a tag of this test's
    // own, so that Lines(9, ...) can count them apart from logger output.
    Tessaly::Instance().SetPlaySoundDelegate([this](std::string_view id) { lines.push_back({9, std::string(id)}); });
    ListFiles({});
    config->totalSwitch = true;
    config->functionSwitchDict["shop"] = true;
    struct Case {
        const char* exprs;
        const char* results;
    };
    // Methods put true ahead of their own result, while a property read such as C.IsIOSPlatform
    // gives its value alone. The two GetCurrency rows rely on this: the bare call compares as true
    // against the object, which is false, while select(2, ...) on both sides finds the same object
    // twice.
    const Case cases[] = {
        {"C.IsDebug()", "2:true,false"},
        {"C.GetPlatformDescription()", "2:true,android"},
        {"C.IsIOSPlatform", "1:false"},
        {"C.GetFirstPushMessage()", "2:true,"},
        {"C.GetTotalSwitch()", "2:true,true"},
        {"C.GetFunctionSwitch('shop'), C.GetFunctionSwitch('bag')", "3:true,true,false"},
        {"C.PlaySound('click')", "1:true"},
        {"C.GetPanel('none')", "2:true,nil"},
        {"C.GetCurrency() == select(2, C.GetCurrency())", "1:false"},
        {"select(2, C.GetCurrency()) == select(2, C.GetCurrency())", "1:true"},
        {"(function() C.PauseSocketSending = true return C.PauseSocketSending end)()", "1:true"},
        {"type(select(2, C.NowMilliseconds()))", "1:userdata"},
        {"select(2, C.New()) ~= nil", "1:true"},
        {"C.LuaCallGame('{\"type\":\"tessalyReady\",\"content\":\"g\"}')", "1:true"},
        // Without connections the calls go nowhere; the broker call says so.
        {"C.CallBroker(1, '{}', 9000)", "1:true"},
        {"C.CallObel('{}', 5001)", "1:true"},
    };
    // The cases share one state and run in order. Their side effects are what the checks after the
    // loop look for: the sound, the 9000 error line, the PauseSocketSending setting and the status
    // of "g".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exprs);
        EXPECT_EQ(Results(c.exprs), c.results);
    }
    EXPECT_EQ(Lines(9, "click").size(), 1u);
    // CallBroker returned true although it had no connection, so the error line carrying its
    // number is the sign that the call went nowhere.
    EXPECT_EQ(Lines(Logger::ERROR, "9000").size(), 1u);
    EXPECT_TRUE(TessalySettings::PauseSocketSending);
    // The message reached the facade's status on its way to the game.
    EXPECT_EQ(Tessaly::Instance().GetStatus("g"), "资源尚未准备好，请稍后再来~~(Error:Asset Loading)");
    // A table where a name is expected raises a script error, and the error text must name the
    // member so that a script writer can find the call.
    EXPECT_NE(Run("C.GetFunctionSwitch({})").find("GetFunctionSwitch"), std::string::npos);
}

TEST_F(ModuleInterface, AnswersBeforeTheStateAreDroppedAndLaterOnesCarryTheirCallIdAndText) {
    // All three entry points are tried without a state: an answer by id, a game message and a JSON
    // command. They must neither report an error nor be queued; the list compared further down
    // starts at id 2, so a late delivery of "early" would show up there.
    CSharpInterface::ExecuteLuaCallback(1, std::string("early"));
    CSharpInterface::GameCallLua("early");
    Tessaly::Instance().DoJson("early");
    EXPECT_TRUE(reports.empty());
    StartState();

    engine::Texture2D* texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(2, 2)).Get();
    DelegateAggregator::ExecuteLuaCallback(2, "raw");
    // A missing body and an empty one both count as failure with code "-1", but they stay
    // distinguishable: nullopt is written as null, the empty string as "".
    CSharpInterface::OnLoadWww(std::nullopt, 3);
    CSharpInterface::OnLoadWww(std::string(), 4);
    CSharpInterface::OnLoadWww(std::string("page"), 5);
    // Asset answers carry RetCode as a number, 1 for a null asset and 0 for a loaded one, while
    // the page and image answers carry it as a quoted string. Scripts that compare codes depend on
    // the difference.
    CSharpInterface::OnLoadAsset(nullptr, "http://x/a.png", 6);
    CSharpInterface::OnLoadAsset(texture, "http://x/b.png", 7);
    CSharpInterface::OnLoadText("plain text", 8);
    CSharpInterface::OnShowImage("Shop", "http://x/c.png", -4, 9);
    // Comparing the whole list fixes the exact text, the member order inside each object and the
    // order of arrival in one check.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "2|raw",
                           R"(3|{"Resp":null,"RetCode":"-1"})",
                           R"(4|{"Resp":"","RetCode":"-1"})",
                           R"(5|{"Resp":"page","RetCode":"0"})",
                           R"(6|{"Type":"","Url":"http://x/a.png","RetCode":1})",
                           R"(7|{"Type":"Engine.Texture2D","Url":"http://x/b.png","RetCode":0})",
                           "8|plain text",
                           R"(9|{"PanelName":"Shop","Url":"http://x/c.png","RetCode":"-4"})",
                       }));

    // Commands from the game: a dictionary as JSON, an empty one as {}, a text as it is.
    auto command = std::make_shared<lunex::StringDictionary>();
    // The same dictionary object is sent twice, empty and then filled. The first entry must remain
    // {}, so each command is turned into text as it was when it was sent.
    Tessaly::Instance().Do(command);
    command->Set("type", "open");
    Tessaly::Instance().Do(command);
    Tessaly::Instance().DoJson("text");
    EXPECT_EQ(Eval("table.concat(Common.commands, ' ')"), R"({} {"type":"open"} text)");

    // A failing answer handler is the module's script error; the next answer still arrives.
    ASSERT_EQ(Run("local keep = Common.ExecuteCallback function Common.ExecuteCallback(id, text)"
                  " if id == 10 then error('handler broke') end keep(id, text) end"),
              "");
    // The wrapper raises for id 10 before it reaches the original handler, so "10|x" is not
    // recorded. Id 11 passes through the same wrapper and becomes the last entry, which shows the
    // state is still usable after the error.
    DelegateAggregator::ExecuteLuaCallback(10, "x");
    DelegateAggregator::ExecuteLuaCallback(11, "y");
    EXPECT_EQ(Calls().back(), "11|y");
    EXPECT_EQ(Reports(ErrorCode::LUA_SCRIPT_EXCEPTION), 1u);
    EXPECT_EQ(Lines(Logger::ERROR, "handler broke").size(), 1u);
}

TEST_F(ModuleInterface, ScriptsMoveAndCopySceneObjectsAndLoadBuiltInTemplates) {
    StartState();
    auto* parent = engine::SceneObject::Create("parent");
    // Both objects start away from the origin, so that a position kept and a position reset can be
    // told apart below.
    parent->transform().SetLocalPosition({5, 5, 0});
    auto* child = engine::SceneObject::Create("child");
    child->transform().SetLocalPosition({1, 2, 3});
    SetGlobal("parent", parent);
    SetGlobal("child", child);

    // A nil parent is logged as an error but does not raise, and the call still returns true. The
    // child must be left as it was: no parent, and its position still (1, 2, 3).
    EXPECT_EQ(Results("C.SetParent(child, nil)"), "1:true");
    EXPECT_EQ(Lines(Logger::ERROR, "父节点不存在").size(), 1u);
    EXPECT_EQ(child->transform().parent(), nullptr);
    EXPECT_EQ(child->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(Results("C.SetParent(nil, parent)"), "1:true");
    EXPECT_EQ(Lines(Logger::ERROR, "源节点不存在").size(), 1u);

    // A successful SetParent also moves the child to its new parent's origin, so the local
    // position goes from (1, 2, 3) to (0, 0, 0).
    EXPECT_EQ(Results("C.SetParent(child, parent)"), "1:true");
    EXPECT_EQ(child->transform().parent(), &parent->transform());
    EXPECT_EQ(child->transform().localPosition(), (engine::Vector3{0, 0, 0}));

    // The error count is cumulative: one line for the missing source came from SetParent above,
    // and this call adds the second. The result is true followed by nil, so a script has to check
    // the second value.
    EXPECT_EQ(Results("C.CloneAndAddToParent(nil, 'copy', parent)"), "2:true,nil");
    EXPECT_EQ(Lines(Logger::ERROR, "源节点不存在").size(), 2u);
    EXPECT_EQ(Results("select(2, C.CloneAndAddToParent(child, 'copy', parent)).name"), "1:copy");
    // This has to stop the test on failure, since GetChild(1) on the next line needs a second
    // child. Index 0 is the child moved earlier and index 1 is its copy.
    ASSERT_EQ(parent->transform().childCount(), 2);
    EXPECT_EQ(parent->transform().GetChild(1)->sceneObject().GetName(), "copy");

    // The script passes 'ui/box', which is looked up as Resources/ui/box.json under the streaming
    // assets folder: the prefix and the extension are not part of the name.
    const fs::path file = fs::path(engine::Application::streamingAssetsPath()) / "Resources/ui/box.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"name": "Box", "children": [{"name": "Lid"}]})";
    // The object keeps its template's own name, Box, with the engine's (Clone) suffix, in contrast
    // to CloneAndAddToParent, which takes a name from the caller. An unknown path gives nil rather
    // than a script error.
    EXPECT_EQ(Results("select(2, C.LoadSceneNodeByResources('ui/box')).name"), "1:Box(Clone)");
    EXPECT_EQ(Results("C.LoadSceneNodeByResources('ui/none')"), "2:true,nil");
}

// Panels from templates handed in by the test in place of the asset manager.
class ModulePanels : public ModuleInterface {
protected:
    // The base set-up comes first because the lines after it build on its fixture. The sources
    // answer inside the call that asks them, so a test sees a panel's result without waiting for a
    // load.
    void SetUp() override {
        ModuleInterface::SetUp();
        // Shop and Bag are the listed panels. The tests use Map as a name without an entry here.
        ListFiles({"android_shop.assetbundle", "android_bag.assetbundle"});
        PanelAssetSource source;
        source.getPanelSceneNode = [this](const RemoteConfig::AssetInfoPtr& info,
                                          std::function<void(engine::SceneObject*)> done) {
            // The object's name and its scale of 2 differ on purpose from what a placed panel must
            // have. Only then do the later checks for the name "Shop" and a scale of 1 prove that
            // the panel manager sets both.
            const std::string name = info->name == "android_shop.assetbundle" ? "Shop_copy" : "Bag_copy";
            std::string error;
            auto prefab = engine::Prefab::FromJson(
                name, R"({"name": ")" + name + R"(", "scale": [2, 2, 2],)"
                      R"( "components": [{"type": "com.quorrel.tessaly.PanelOnDestroyHook"}]})", &error);
            // ASSERT is allowed here because the lambda returns void. A template that does not
            // parse ends the lambda before done is called, and the test then fails for want of an
            // answer.
            ASSERT_TRUE(prefab) << error;
            made.emplace_back(prefab->Instantiate());
            done(made.back().Get());
        };
        source.releaseProgramAsset = [this](const RemoteConfig::AssetInfoPtr& info) { released.push_back(info->name); };
        // The two image sources know different addresses, "good" here and "portrait" below, so a
        // request sent to the wrong source comes back with a null texture.
        source.getImage = [this](const std::string& url, bool, std::function<void(engine::Texture2D*)> done) {
            done(url == "good" ? texture : nullptr);
        };
        source.getPortrait = [this](const std::string& url, bool, std::function<void(engine::Texture2D*)> done) {
            done(url == "portrait" ? texture : nullptr);
        };
        PanelManager::SetAssetSource(std::move(source));
        // The templates' components are found by their type names.
        RegisterActivityTypes();
        // The lambdas capture this and read the member when they are called, so it may be filled
        // after they were handed over. The uneven size of 4 by 2 makes swapped sides visible in
        // the sprite's rectangle.
        texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(4, 2)).Get();
    }
    // Bundle names in the order the manager gave them back.
    std::vector<std::string> released;
    // One entry for each object instantiated by the source, in order. A Ref tests false once its
    // object is destroyed, which is how the tests see that a refused panel is gone.
    std::vector<engine::Ref<engine::SceneObject>> made;
    engine::Texture2D* texture = nullptr;
};

TEST_F(ModulePanels, PanelsArePlacedByNameAndRefusedWhenTakenParentlessOrUnlisted) {
    StartState();
    auto* bagParent = engine::SceneObject::Create("bagParent");
    // Bag's parent is registered and then destroyed, with a frame to complete it, so the manager
    // still holds an entry whose object no longer exists. That is the case behind code -2.
    PanelManager::SetPanelParent("Bag", bagParent);
    engine::Object::Destroy(bagParent);
    Frame();
    ASSERT_EQ(Run("C.CreatePanel(1, 'Shop') C.CreatePanel(2, 'Shop') C.CreatePanel(3, 'Bag') C.CreatePanel(4, 'Map')"),
              "");
    // The refused objects need this frame to be destroyed before made and the destroy messages are
    // examined.
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           R"(1|{"PanelName":"Shop","RetCode":"0"})",
                           R"(2|{"PanelName":"Shop","RetCode":"-3"})",
                           R"(3|{"PanelName":"Bag","RetCode":"-2"})",
                           R"(4|{"PanelName":"Map","RetCode":"-1"})",
                       }));
    engine::SceneObject* shop = PanelManager::GetPanel("Shop");
    // The checks that follow dereference shop, so a missing panel has to end the test here.
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->GetName(), "Shop");
    // Shop had no parent registered for it, so it goes under the fixture's root object.
    EXPECT_EQ(shop->transform().parent(), &root->transform());
    EXPECT_EQ(shop->transform().localScale(), (engine::Vector3{1, 1, 1}));
    // Three objects for four calls: Map is turned down before its template is requested, while the
    // second Shop and the Bag are instantiated first and discarded afterwards.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_TRUE(made[0]);
    EXPECT_FALSE(made[1]);
    EXPECT_FALSE(made[2]);
    // Each refused load gives its bundle back, the duplicate Shop and then the Bag. The Shop that
    // was kept accounts for no entry at this point.
    EXPECT_EQ(released, (std::vector<std::string>{"android_shop.assetbundle", "android_bag.assetbundle"}));
    EXPECT_EQ(Lines(Logger::ERROR, "已经存在同名面板。 Shop").size(), 1u);
    EXPECT_EQ(Lines(Logger::ERROR, "面板配置的父节点已经不存在: Bag").size(), 1u);
    // The refused objects told the scripts they went; the names stay as they were.
    EXPECT_EQ(Eval("table.concat(Common.commands, ' ')"),
              R"({"type":"panelDestroy","content":"Shop"} {"type":"panelDestroy","content":"Bag"})");

    // Hidden panels stay registered; a panel destroyed from outside keeps its name taken.
    ASSERT_EQ(Run("C.HidePanel('Shop')"), "");
    EXPECT_FALSE(shop->activeSelf());
    // The object is destroyed behind the manager's back. Call 5 is therefore still refused with
    // -3, and only after DestroyPanel clears the registration does call 6 succeed. Destroying an
    // unknown name raises no error.
    engine::Object::Destroy(shop);
    Frame();
    // Lua counts from 1, so this is the third message, after the two from the refused objects.
    EXPECT_EQ(Eval("Common.commands[3]"), R"({"type":"panelDestroy","content":"Shop"})");
    ASSERT_EQ(Run("C.CreatePanel(5, 'Shop')"), "");
    ASSERT_EQ(Run("C.DestroyPanel('Shop') C.DestroyPanel('Unknown') C.CreatePanel(6, 'Shop')"), "");
    EXPECT_EQ(Calls()[4], R"(5|{"PanelName":"Shop","RetCode":"-3"})");
    EXPECT_EQ(Calls()[5], R"(6|{"PanelName":"Shop","RetCode":"0"})");

    // Destroying them all also forgets every parent.
    ASSERT_EQ(Run("C.SetPanelParent('Map', nil) C.DestroyAllPanel()"), "");
    EXPECT_EQ(PanelManager::PanelCount(), 0u);
    EXPECT_EQ(PanelManager::ParentCount(), 0u);
    Frame();
    // The last object made belongs to call 6. The counts drop to zero at once, but its destruction
    // is checked after a frame.
    EXPECT_FALSE(made.back());
}

TEST_F(ModulePanels, ImagesNeedAPanelALiveTargetAndATextureThatApplies) {
    StartState();
    ASSERT_EQ(Run("C.CreatePanel(1, 'Shop')"), "");
    auto* target = engine::SceneObject::Create("icon");
    // The target carries the Image component a texture is applied to; the object called bare has
    // none and so makes the applying step fail.
    target->AddComponent<engine::Image>();
    auto* gone = engine::SceneObject::Create("gone");
    auto* bare = engine::SceneObject::Create("bare");
    SetGlobal("target", target);
    SetGlobal("gone", gone);
    SetGlobal("bare", bare);
    // The script global still refers to the object after it is destroyed. ShowImage has to treat
    // that stale reference like nil, with code -3.
    engine::Object::Destroy(gone);
    Frame();
    ASSERT_EQ(Run(R"(
        C.ShowImage('None', 'good', target, false, 2)
        C.ShowImage('Shop', 'good', nil, false, 3)
        C.ShowImage('Shop', 'good', gone, false, 4)
        C.ShowImage('Shop', 'bad', target, false, 5)
        C.ShowImage('Shop', 'good', bare, true, 6)
        C.ShowPortrait('Shop', 'good', target, false, 7)
        C.ShowImage('Shop', 'good', target, false, 8)
        C.ShowPortrait('Shop', 'portrait', target, true, 9)
    )"),
              "");
    const std::vector<std::string> calls = Calls();
    // One answer for CreatePanel and one for each of the eight image calls. The loop indexes up to
    // calls[8], so a shorter list must stop the test.
    ASSERT_EQ(calls.size(), 9u);
    // In call order: no such panel; a nil target; a destroyed target; no texture for 'bad'; no
    // Image on bare; a portrait source that does not know 'good'; then two successes. Code i
    // belongs to calls[i + 1], whose id is i + 2.
    const char* codes[] = {"-1", "-3", "-3", "-4", "-4", "-4", "0", "0"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(calls[i + 1].find(std::string(R"("RetCode":")") + codes[i] + "\""), std::string::npos) << calls[i + 1];
    }
    EXPECT_EQ(calls[1], R"(2|{"PanelName":"None","Url":"good","RetCode":"-1"})");
    EXPECT_EQ(Lines(Logger::ERROR, "面板不存在, None").size(), 1u);
    // Two lines, one for the nil target and one for the destroyed one: the log does not tell them
    // apart.
    EXPECT_EQ(Lines(Logger::ERROR, "面板中指定的go不存在, Shop").size(), 2u);
    EXPECT_EQ(Lines(Logger::ERROR, "应用Texture失败, bad").size(), 1u);
    engine::Sprite* sprite = target->GetComponent<engine::Image>()->sprite();
    ASSERT_NE(sprite, nullptr);
    // The sprite covers the whole 4 by 2 texture.
    EXPECT_EQ(sprite->rect(), (engine::Rect{0, 0, 4, 2}));
}

TEST_F(ModulePanels, TextsInTemplatesTakeTheFontTheirPartnerNames) {
    engine::Font* hei = engine::AssetStore::Add(std::make_unique<engine::Font>("Hei", std::vector<std::uint8_t>{1})).Get();
    std::vector<std::string> asked;
    // The hook records each name it is asked for, so the test can also prove which texts did not
    // ask.
    TextPartner::GetFont = [&](const std::string& name) -> engine::Font* {
        asked.push_back(name);
        return name == "Hei" ? hei : nullptr;
    };
    // Builds a label whose Text and TextPartner sit on one object and returns the Text after
    // instantiation, by which time the partner has chosen the font. EXPECT is used because the
    // lambda returns a value, where ASSERT would not compile.
    const auto make = [](const char* fontName) {
        std::string error;
        auto prefab = engine::Prefab::FromJson("Label", std::string(R"({"name": "Label", "components": [)") +
                                                            R"({"type": "Engine.UI.Text"},)"
                                                            R"({"type": "com.quorrel.tessaly.TextPartner", "fields": {"fontName": ")" +
                                                            fontName + R"("}}]})", &error);
        EXPECT_TRUE(prefab) << error;
        return prefab->Instantiate()->GetComponent<engine::Text>();
    };
    EXPECT_EQ(make("Hei")->font(), hei);
    EXPECT_EQ(make("Nowhere")->font(), nullptr);
    EXPECT_EQ(make("")->font(), nullptr);
    // The label with an empty font name is absent from the list: it is left without a font and
    // without a lookup, unlike the unknown name, which is looked up and yields null.
    EXPECT_EQ(asked, (std::vector<std::string>{"Hei", "Nowhere"}));
}

TEST_F(ModuleInterface, EntryScriptsRunOncePerStateEachFileOnItsOwn) {
    // Main and Next each append a letter to the global ran, so its value shows both the order of
    // the scripts and whether one ran twice.
    scripts = {{"Main", "ran = (ran or '') .. 'M'"}, {"Bad", "error('boom')"}, {"Next", "ran = (ran or '') .. 'N'"},
               {"Ret", "return 42"}};
    const auto files = [](std::initializer_list<const char*> names) {
        std::vector<RemoteConfig::AssetInfoPtr> list;
        for (const char* n : names) {
            auto info = std::make_shared<RemoteConfig::AssetInfo>();
            info->name = n;
            list.push_back(info);
        }
        return list;
    };
    // Four of the five entries are scripts. The shop bundle lacks the _lua ending and is passed
    // over, Gone matches in spite of its upper case but has no source, and Bad raises an error.
    const auto g1 = files({"android_Main_lua.assetbundle", "android_Bad_lua.assetbundle", "android_shop.assetbundle",
                           "android_Gone_LUA.assetbundle", "android_Next_lua.assetbundle"});
    StartState();
    EXPECT_EQ(LuaStateManager::GetLuaName("android_Main_lua.assetbundle"), "Main");
    EXPECT_EQ(LuaStateManager::DoFile("Ret")->AsNumber(), 42);

    // Main gives M, Bad fails, Gone is logged as not found, and Next still runs and gives N. A
    // failure is confined to its own file.
    LuaStateManager::DoLuaFileInFileInfoList("g1", g1);
    EXPECT_EQ(Eval("ran"), "MN");
    EXPECT_EQ(Reports(ErrorCode::LUA_SCRIPT_EXCEPTION), 1u);
    EXPECT_EQ(Reports(ErrorCode::LUA_SCRIPT_EXCEPTION_DETAIL), 1u);
    EXPECT_NE(reports[0].text.find("boom"), std::string::npos);
    EXPECT_EQ(Lines(Logger::ERROR, "没有找到Lua文件： Gone").size(), 1u);
    // One line for each of the four script entries, including the one that fails and the one
    // without a source.
    EXPECT_EQ(Lines(Logger::DEBUG, "资源组加载完成，开始执行入口Lua文件： ").size(), 4u);

    // Asked again in the same state: reported, nothing runs. A group without scripts still counts
    // as running, and the first group's report came once.
    LuaStateManager::DoLuaFileInFileInfoList("g1", g1);
    LuaStateManager::DoLuaFileInFileInfoList("g2", files({"android_bag.assetbundle"}));
    EXPECT_EQ(Eval("ran"), "MN");
    EXPECT_EQ(Lines(Logger::ERROR, "资源组 g1 中的Lua文件正在运行中~").size(), 1u);
    EXPECT_TRUE(LuaStateManager::IsGroupLuaExecuting("g2"));
    EXPECT_EQ(Reports(ErrorCode::EXECUTE_ENTRY_LUA), 1u);

    // A new state runs the group again from the start; the old state's helper object goes with it.
    EXPECT_NE(engine::SceneObject::Find("LuaStateProxy_0"), nullptr);
    // Resetting forgets which groups have run. The helper object is checked after a frame, and a
    // call without a state returns an empty optional instead of failing.
    LuaStateManager::Reset();
    Frame();
    EXPECT_EQ(engine::SceneObject::Find("LuaStateProxy_0"), nullptr);
    EXPECT_FALSE(LuaStateManager::IsGroupLuaExecuting("g1"));
    EXPECT_FALSE(LuaStateManager::CallLuaFunction("Common.LuaGC", {}).has_value());
    StartState();
    LuaStateManager::DoLuaFileInFileInfoList("g1", g1);
    // The result is "MN" and not "MNMN" because ran is a global of the state and started out as
    // nil again. The reports belong to the fixture and go on counting, hence 2 below.
    EXPECT_EQ(Eval("ran"), "MN");
    EXPECT_EQ(Reports(ErrorCode::EXECUTE_ENTRY_LUA), 2u);
}

}  // namespace

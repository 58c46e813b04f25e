// The scene-graph helpers in C++ and through their script wrappers: finds with their error lines,
// component look-ups, re-parenting, destroy and clear timing, layers, masks and the path text.
#include <gtest/gtest.h>

#include <climits>

#include "core/LayerUtil.h"
#include "core/LoggerTestSupport.h"
#include "core/SceneNodeUtil.h"
#include "core/SceneNodeUtilWrap.h"
#include "core/TransformUtil.h"
#include "core/UIEventUtil.h"
#include "engine/RectTransform.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "startup/GameDevice.h"
#include "support/ScriptTestSupport.h"

namespace {

using Framework::SceneNodeUtil;
using engine::SceneObject;

// An empty component whose full script name is "Test.Marker". The script test finds it both by
// that name and by the short "Marker".
class Marker : public engine::Component {
    KIV_TYPE(Marker, engine::Component, "Test.Marker")
};
// Adds nothing to Marker. It exists so that a look-up for the base type can be shown to accept a
// derived component.
class SubMarker : public Marker {
    KIV_TYPE(SubMarker, Marker, "Test.SubMarker")
};

// Builds the tree the tests share: root holds a and a second child literally named "a/b", and a
// holds b. The text "a/b" therefore fits two different nodes, and the result shows whether a
// helper compared names or walked a path.
class SceneNodeUtilTest : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        Framework::CLogger::Init();
        root = SceneObject::Create("root");
        a = SceneNodeUtil::AddNewChildToParent(root, std::string("a"));
        b = SceneNodeUtil::AddNewChildToParent(a, std::string("b"));
        slash = SceneNodeUtil::AddNewChildToParent(root, std::string("a/b"));
    }
    SceneObject* root = nullptr;
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    SceneObject* slash = nullptr;
};

TEST_F(SceneNodeUtilTest, FindsChildrenAndPathsAndLogsFailures) {
    EXPECT_EQ(SceneNodeUtil::FindChild(root, std::string("a")), a);
    EXPECT_EQ(SceneNodeUtil::FindChild(root, std::string("a/b")), slash);  // only a child literally named so
    EXPECT_EQ(SceneNodeUtil::FindChild(root, std::string("b")), nullptr);
    // The path is walked step by step, a and then b, so the result is the nested node and not the
    // sibling that carries the whole text as its name.
    EXPECT_EQ(SceneNodeUtil::FindOffspring(root, std::string("a/b")), b);
    EXPECT_EQ(SceneNodeUtil::FindOffspring(root, std::string("b")), nullptr);  // a plain name: direct children only
    // A miss is an ordinary result: the two failed finds above returned nullptr without an error
    // line.
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);

    // Missing input also gives nullptr, but it is logged. The part before the "@" shows the
    // arguments, with an absent name printed as nothing, and the part after it starts with the
    // error's type.
    EXPECT_EQ(SceneNodeUtil::FindChild(nullptr, std::string("x")), nullptr);
    EXPECT_EQ(SceneNodeUtil::FindOffspring(root, std::nullopt), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "SceneNode FindChild root null:x@NullReferenceError: "), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "SceneNode FindChild Error:root|@ArgumentNullError: "), 1);
}

TEST_F(SceneNodeUtilTest, AddComponentOnceFindsDerivedTypesAndAddsOnlyWhenMissing) {
    Marker* added = SceneNodeUtil::AddComponentOnce<Marker>(a);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(SceneNodeUtil::AddComponentOnce<Marker>(a), added);
    // The overload taking a type object finds the same component as the template, so mixing the
    // two forms does not add a duplicate.
    EXPECT_EQ(SceneNodeUtil::AddComponentOnce(a, Marker::StaticType()), added);
    // b gets the derived component first. The request for a Marker must then return it and add
    // nothing, so the count stays at 2: the component b already had plus this one. A count of 3
    // would mean a second marker was added.
    SubMarker* sub = b->AddComponent<SubMarker>();
    EXPECT_EQ(SceneNodeUtil::AddComponentOnce<Marker>(b), sub);
    EXPECT_EQ(b->componentCount(), 2);
    EXPECT_EQ(SceneNodeUtil::AddComponentOnce<Marker>(nullptr), nullptr);
    EXPECT_EQ(SceneNodeUtil::FindChildComponent<Marker>(root, std::string("a")), added);
    EXPECT_EQ(SceneNodeUtil::FindOffspringComponent(root, Marker::StaticType(), std::string("a/b")), sub);
    // A node that is not found gives a null component, so callers can test one result for both
    // failures.
    EXPECT_EQ(SceneNodeUtil::FindOffspringComponent<Marker>(root, std::string("missing")), nullptr);
    SceneNodeUtil::RemoveComponent<Marker>(a);
    // The removal is checked after a frame has run; code that removes a component should not count
    // on it being gone within the same frame.
    Frame();
    EXPECT_EQ(a->GetComponent<Marker>(), nullptr);
}

TEST_F(SceneNodeUtilTest, ReparentKeepsLocalValuesAndResetClearsThem) {
    SceneObject* moved = SceneObject::Create("moved");
    // The offset on root makes the two ways of re-parenting differ. Keeping the world position
    // would turn the child's local (1, 2, 3) into (-9, 2, 3) below a, while keeping the local
    // values leaves it as it was.
    root->transform().SetLocalPosition({10, 0, 0});
    moved->transform().SetLocalPosition({1, 2, 3});
    EXPECT_EQ(SceneNodeUtil::AddChildToParent(a, moved, std::string("renamed")), moved);
    EXPECT_EQ(moved->GetName(), "renamed");
    EXPECT_EQ(moved->transform().parent(), &a->transform());
    EXPECT_EQ(moved->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    // Without a name argument the node keeps the name from the earlier move.
    SceneNodeUtil::AddChildToParent(b, moved);
    EXPECT_EQ(moved->GetName(), "renamed");
    // Scale and rotation are moved off their defaults first, otherwise the checks after Reset
    // would pass even if it did nothing.
    moved->transform().SetLocalScale({2, 2, 2});
    moved->transform().SetLocalEulerAngles({0, 90, 0});
    SceneNodeUtil::Reset(moved);
    EXPECT_EQ(moved->transform().localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(moved->transform().localScale(), (engine::Vector3{1, 1, 1}));
    // A w of 1 is the identity rotation; the 90 degree turn set above would have left about 0.707.
    EXPECT_EQ(moved->transform().localRotation().w, 1.0f);
    EXPECT_EQ(SceneNodeUtil::AddNewChildToParent(a)->GetName(), SceneObject::kDefaultName);
    // Reset and AddChildToParent raise on a null node, whereas the find helpers log and return
    // nullptr.
    EXPECT_THROW(SceneNodeUtil::Reset(nullptr), lunex::NullReferenceError);
    EXPECT_THROW(SceneNodeUtil::AddChildToParent(nullptr, moved), lunex::NullReferenceError);
}

TEST_F(SceneNodeUtilTest, DestroyAndClearTiming) {
    // A user-interface element leaves its parent at once; a plain object at the end of the frame.
    SceneObject* panel = SceneNodeUtil::AddNewChildToParent(root, std::string("panel"));
    // This component is what sets panel apart from a, and so decides which of the two timings
    // applies.
    panel->AddComponent<engine::RectTransform>();
    // The raw pointers may be used until the frame ends and not after it. The references turn
    // false once their object is destroyed, so they can still be asked then.
    engine::Ref<SceneObject> panelRef(panel), aRef(a);
    SceneNodeUtil::Destroy(panel);
    SceneNodeUtil::Destroy(a);
    // Switched off and detached within the call, yet the object still exists, which is why it can
    // be read here.
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->transform().parent(), nullptr);
    EXPECT_EQ(a->transform().parent(), &root->transform());
    Frame();
    EXPECT_FALSE(panelRef);
    EXPECT_FALSE(aRef);
    SceneNodeUtil::Destroy(nullptr);

    SceneObject* list = SceneNodeUtil::AddNewChildToParent(root, std::string("list"));
    list->AddComponent<engine::RectTransform>();
    // Held by reference because the list no longer leads to the item once it has been cleared.
    engine::Ref<SceneObject> item(SceneNodeUtil::AddNewChildToParent(list, std::string("item")));
    SceneNodeUtil::AddNewChildToParent(list);
    SceneNodeUtil::ClearChildren(list);
    // The children are detached at once, so the list can be refilled in the same frame without
    // counting old entries. The item itself is inactive but lives until the frame ends.
    EXPECT_EQ(list->transform().childCount(), 0);
    EXPECT_FALSE(item->activeSelf());
    EXPECT_TRUE(item);
    Frame();
    EXPECT_FALSE(item);
    // Clearing a null node raises, although destroying one does nothing.
    EXPECT_THROW(SceneNodeUtil::ClearChildren(nullptr), lunex::NullReferenceError);
}

TEST_F(SceneNodeUtilTest, LayersTagsChildrenAndPaths) {
    SceneNodeUtil::SetLayerRecursively(root, 5);
    // A null node is ignored here, while the tag version below raises for it.
    SceneNodeUtil::SetLayerRecursively(nullptr, 5);
    // Starts at a, so b below it is tagged and root above it keeps the default.
    SceneNodeUtil::SetTagRecursively(a, "Player");
    EXPECT_EQ(b->layer(), 5);
    EXPECT_EQ(slash->layer(), 5);
    EXPECT_EQ(b->tag(), "Player");
    EXPECT_EQ(root->tag(), SceneObject::kUntagged);
    EXPECT_THROW(SceneNodeUtil::SetTagRecursively(nullptr, "x"), lunex::NullReferenceError);
    // Direct children in the order they were added; b is missing because it is a grandchild.
    EXPECT_EQ(SceneNodeUtil::GetChildren(root), (std::vector<SceneObject*>{a, slash}));
    EXPECT_TRUE(SceneNodeUtil::GetChildren(b).empty());

    EXPECT_EQ(Framework::UIEventUtil::GetGOPath(b), "root/a/b");
    EXPECT_EQ(Framework::UIEventUtil::GetGOPath(root), "root");
    // Silent unless the application runs (before start-up, after quit).
    Framework::GameDevice::isRunning = false;
    Framework::UIEventUtil::LogErrorGOPath("UIButton", b);
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
    Framework::GameDevice::isRunning = true;
    Framework::UIEventUtil::LogErrorGOPath("UIButton", b);
    // The flag is static and would otherwise stay set for the tests that run after this one.
    Framework::GameDevice::isRunning = false;
    EXPECT_EQ(log->Count(engine::LogType::Error, "UIButton    root/a/b    Need lua Exec Unbind"), 1);
}

TEST(LayerUtil, MasksTakeLayersModulo32) {
    using Framework::LayerUtil;
    struct Case {
        std::vector<int> layers;
        int mask;
    };
    // A layer sets the bit at its number modulo 32. Layers 0 and 5 give 1 + 32 = 33, layer 32
    // wraps to bit 0, and -1 wraps to bit 31, which is INT_MIN. Bits are combined with OR, so 3, 3
    // and 35 all meet in bit 3 and give 8, not 24.
    const Case cases[] = {{{0, 5}, 33}, {{32}, 1}, {{}, 0}, {{-1}, INT_MIN}, {{3, 3, 35}, 8}};
    for (const Case& c : cases) EXPECT_EQ(LayerUtil::GetLayerMask(c.layers), c.mask);
    // The union takes finished masks, not layer numbers: 1 | 6 | 8 is 15.
    EXPECT_EQ(LayerUtil::GetLayerMaskUnion({1, 6, 8}), 15);
    EXPECT_EQ(LayerUtil::GetLayerMaskUnion({}), 0);
}

// Through the wrappers, in a real state.
class SceneNodeScriptTest : public SceneNodeUtilTest {
protected:
    // The nodes must exist before they can become globals, and Component must be registered before
    // Transform names it as its base. The two CloseModule calls match the two OpenModule calls,
    // innermost first.
    void SetUp() override {
        SceneNodeUtilTest::SetUp();
        L.OpenModule();
        kivtest::OpenEngineBaseClasses(L);
        // Registered without members: scripts here just hold transforms and pass them to the
        // wrappers.
        L.OpenClass(engine::Transform::StaticType(), &engine::Component::StaticType());
        L.CloseClass();
        L.OpenModule("Framework");
        Framework_SceneNodeUtilWrap::Register(L);
        Framework_TransformUtilWrap::Register(L);
        Framework_LayerUtilWrap::Register(L);
        L.CloseModule();
        L.CloseModule();
        Global("root", root);
        Global("rootTrs", &root->transform());
        Global("bTrs", &b->transform());
    }
    template <class T>
    void Global(const char* name, T* object) {
        kivtest::SetGlobalObject(L, name, object);
    }
    // Returns an empty string when the script ran to its end, which is how a passing script is
    // recognised.
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    lunex::LuaState L;
};

TEST_F(SceneNodeScriptTest, ScriptsUseNumbersAndNamesAndGetTheWrapperErrors) {
    // Scripts name the type; make it known to the registry even when this test runs alone.
    engine::RegisterType<Marker>();
    // Vectors cross as separate numbers. The getters need three placeholder arguments, where 0 and
    // nil both work, and return three results. World x is 11 because b's local 1 is added to
    // root's 10. Child arrays are indexed from 0 and have a Length, unlike Lua tables.
    ASSERT_EQ(Error(R"(
        local S, T, Lm = Framework.SceneNodeUtil, Framework.TransformUtil, Framework.LayerUtil
        T.SetLocalPos(rootTrs, 10, 0, 0)
        T.SetLocalPos(bTrs, 1, 2, 3)
        local x, y, z = T.GetPos(bTrs, 0, 0, 0)
        assert(x == 11 and y == 2 and z == 3, x)
        T.SetLocalScale(bTrs, 2, 3, 4)
        x, y, z = T.GetLocalScale(bTrs, nil, nil, nil)
        assert(x == 2 and y == 3 and z == 4)
        T.SetLocalRotation(bTrs, 0, 90, 0)
        x, y, z = T.GetLocalRotation(bTrs, 0, 0, 0)
        assert(math.abs(y - 90) < 1e-3)
        T.SetRotation(bTrs, 0, 0, 0, 1)
        local b = S.FindOffspring(root, 'a/b')
        assert(b ~= nil and S.FindChild(root, 'b') == nil)
        local c = S.AddNewChildToParent(b, 'c')
        assert(S.GetChildren(b).Length == 1 and S.GetChildren(b)[0] == c)
        local m = S.AddComponentOnce(c, 'Test.Marker')
        assert(m ~= nil and S.AddComponentOnce(c, 'Marker') == m)
        assert(S.FindOffspringComponent(root, 'Test.Marker', 'a/b/c') == m)
        S.SetLayerRecursively(root, 3)
        assert(Lm.GetLayerMask(0, 5) == 33 and Lm.GetLayerMask(32) == 1 and Lm.GetLayerMask() == 0)
        assert(Lm.GetLayerMaskUnion(1, 2, 4) == 7)
    )"),
              "");
    // The script changed the same C++ node, not a copy of it.
    EXPECT_EQ(b->layer(), 3);
    EXPECT_NE(Error("Framework.TransformUtil.GetPos(nil, 0, 0, 0)").find("the transform is null"), std::string::npos);
    // The placeholders count as arguments, so leaving them out matches no overload.
    EXPECT_NE(Error("Framework.TransformUtil.GetPos(bTrs)").find("no overload for method takes '1' arguments"),
              std::string::npos);
    // The type name is known to the registry here, but it is refused because the type does not
    // derive from Component.
    EXPECT_NE(Error("Framework.SceneNodeUtil.AddComponentOnce(root, 'Engine.SceneObject')").find("is no component type"),
              std::string::npos);
    EXPECT_NE(Error("Framework.SceneNodeUtil.AddChildToParent(root)").find(
                  "invalid arguments to method: Framework.SceneNodeUtil.AddChildToParent"),
              std::string::npos);
}

}  // namespace

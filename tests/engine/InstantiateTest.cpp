// Copies of live scene objects: the sub-tree with its components and their fields, the copies'
// wake, components that cannot be copied, copies under a parent inside the copied tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace {

using engine::Camera;
using engine::Object;
using engine::SceneObject;

// Counts its wakes; copies its one field.
class Counter : public engine::Component {
    KIV_TYPE(Counter, engine::Component, "Test.InstantiateCounter")
    KIV_COPYABLE(Counter)
    void CopyFields(const Counter& source) { value = source.value; }
    // Takes a snapshot of value at the wake. AddComponent on an active object wakes the component
    // before the caller can assign value, so an original ends up with awakeValue 0, while a copy
    // whose fields arrive before its wake shows the copied number.
    void Awake() override { awakeValue = value, ++awakes; }
    void Start() override { ++starts; }
    int value = 0;
    // Starts at -1 so that a component that has not woken differs from one that woke with value 0.
    int awakeValue = -1;
    int awakes = 0;
    int starts = 0;
};

// Declares no copy.
class Opaque : public engine::Component {
    KIV_TYPE(Opaque, engine::Component, "Test.InstantiateOpaque")
};

// Derived from a copyable type without declaring its own copy.
class DerivedCounter : public Counter {
    // Inherits CopyFields from Counter, yet a copy is expected to be refused: the base type's
    // declaration does not count for a type derived from it.
    KIV_TYPE(DerivedCounter, Counter, "Test.InstantiateDerivedCounter")
};

class Instantiate : public kivtest::EngineTest {};

TEST_F(Instantiate, CopiesTheTreeWithFieldsAndWakesTheCopies) {
    SceneObject* root = SceneObject::Create("Template");
    root->SetLayer(5);
    root->SetTag("Player");
    root->transform().SetLocalPosition({1, 2, 3});
    auto* cam = root->AddComponent<Camera>();
    cam->SetFieldOfView(35);
    cam->SetOrthographic(true);
    // A camera is enabled by default, so the disabled state has to be carried over for the check
    // on the copy to hold.
    cam->SetEnabled(false);
    SceneObject* child = SceneObject::Create("Child");
    child->transform().SetParent(&root->transform(), false);
    child->transform().SetLocalScale({2, 2, 2});
    // The original has already woken here with value 0; a later awakeValue of 7 can therefore come
    // only from a copy that got its field first.
    child->AddComponent<Counter>()->value = 7;
    SceneObject* hidden = SceneObject::Create("Hidden");
    hidden->transform().SetParent(&child->transform(), false);
    // Deactivated before the component is added, so this Counter stays asleep in the template too.
    hidden->SetActive(false);
    hidden->AddComponent<Counter>()->value = 9;
    // Lets the original child's Counter start before the copy is made, so the later check on
    // starts shows that the copy gets a Start of its own.
    Frame();

    auto* copy = static_cast<SceneObject*>(Object::Instantiate(root));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, root);
    // The suffix goes to the top object of the copied tree; the child below keeps its plain name.
    EXPECT_EQ(copy->GetName(), "Template(Clone)");
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->tag(), "Player");
    EXPECT_EQ(copy->transform().parent(), nullptr);
    EXPECT_EQ(copy->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    auto* copyCam = copy->GetComponent<Camera>();
    ASSERT_NE(copyCam, nullptr);
    EXPECT_EQ(copyCam->fieldOfView(), 35);
    EXPECT_TRUE(copyCam->orthographic());
    EXPECT_FALSE(copyCam->enabled());

    ASSERT_EQ(copy->transform().childCount(), 1);
    SceneObject& copyChild = copy->transform().GetChild(0)->sceneObject();
    EXPECT_EQ(copyChild.GetName(), "Child");
    EXPECT_EQ(copyChild.transform().localScale(), (engine::Vector3{2, 2, 2}));
    auto* counter = copyChild.GetComponent<Counter>();
    ASSERT_NE(counter, nullptr);
    // No frame has run since Instantiate, so the wake must have happened inside that call.
    // CopyFields leaves awakes alone, so the 1 is the copy's own wake and not the original's
    // count.
    EXPECT_EQ(counter->awakes, 1);
    EXPECT_EQ(counter->awakeValue, 7);  // the field was there before the wake
    ASSERT_EQ(copyChild.transform().childCount(), 1);
    SceneObject& copyHidden = copyChild.transform().GetChild(0)->sceneObject();
    EXPECT_FALSE(copyHidden.activeSelf());
    // The inactive flag is copied before any wake could happen: the field arrived as 9, but Awake
    // did not run.
    EXPECT_EQ(copyHidden.GetComponent<Counter>()->awakes, 0);
    EXPECT_EQ(copyHidden.GetComponent<Counter>()->value, 9);
    // Start, unlike Awake, waits for the next frame.
    Frame();
    EXPECT_EQ(counter->starts, 1);
    // The template is untouched.
    EXPECT_EQ(root->transform().childCount(), 1);
    EXPECT_EQ(child->GetComponent<Counter>()->awakes, 1);
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
}

// A refused component does not make the whole copy fail: the object is still copied with the
// components that allow it.
TEST_F(Instantiate, ComponentsThatCannotBeCopiedAreSkippedWithOneErrorEach) {
    SceneObject* root = SceneObject::Create("T");
    root->AddComponent<Opaque>();
    root->AddComponent<DerivedCounter>();
    // Added after the two refused components, so its presence in the copy shows that the walk goes
    // on past a refusal.
    root->AddComponent<Counter>()->value = 3;
    auto* copy = static_cast<SceneObject*>(Object::Instantiate(root));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->componentCount(), 2);  // the transform and the plain counter
    // This lookup also matches derived types, but DerivedCounter was left out of the copy, so it
    // can find only the plain one.
    EXPECT_EQ(copy->GetComponent<Counter>()->value, 3);
    EXPECT_EQ(log->Count(engine::LogType::Error, "Test.InstantiateOpaque on 'T' cannot be copied"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "Test.InstantiateDerivedCounter on 'T' cannot be copied"), 1);
    // The total rules out errors beyond the two matched by text above.
    EXPECT_EQ(log->Count(engine::LogType::Error), 2);
}

TEST_F(Instantiate, UnderAParentInsideTheTreeAndFromAComponent) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* child = SceneObject::Create("Child");
    child->transform().SetParent(&root->transform(), false);
    // The new parent is part of the tree being copied. The expected shape is Root > Child >
    // Root(Clone) > Child; if the copy were attached while children were still being read, it
    // could become part of its own source.
    auto* copy = static_cast<SceneObject*>(Object::Instantiate(root, &child->transform()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &child->transform());
    EXPECT_EQ(copy->transform().childCount(), 1);  // a copy of the original child only
    EXPECT_EQ(copy->transform().GetChild(0)->childCount(), 0);

    // Added after the first copy, so the tree under root now also holds that earlier clone when it
    // is copied again.
    auto* counter = root->AddComponent<Counter>();
    counter->value = 4;
    // Passing a component copies its whole object and returns the matching component on the copy.
    // Had the object itself come back, the dynamic_cast would give null and the next check would
    // stop the test.
    auto* copied = dynamic_cast<Counter*>(Object::Instantiate(counter));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, counter);
    EXPECT_EQ(copied->value, 4);
    EXPECT_EQ(copied->sceneObject().GetName(), "Root(Clone)");
}

TEST_F(Instantiate, RectTransformsKeepTheirRectangle) {
    SceneObject* root = SceneObject::Create("Panel");
    // Adding a RectTransform replaces the plain transform, so the object still has a single one.
    auto* rect = root->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({-10, -20});
    root->AddComponent<engine::Image>()->SetColor(engine::Color{1, 0, 0, 1});
    auto* copy = static_cast<SceneObject*>(Object::Instantiate(root));
    // The cast checks that the copy's transform has the derived type and not just a plain
    // Transform with the same position.
    auto* copyRect = dynamic_cast<engine::RectTransform*>(&copy->transform());
    ASSERT_NE(copyRect, nullptr);
    EXPECT_EQ(copyRect->anchorMax(), (engine::Vector2{1, 1}));
    EXPECT_EQ(copyRect->sizeDelta(), (engine::Vector2{-10, -20}));
    EXPECT_EQ(copy->GetComponent<engine::Image>()->color(), (engine::Color{1, 0, 0, 1}));
}

TEST_F(Instantiate, NullAndForeignObjectsGiveNullMaterialsACopy) {
    EXPECT_EQ(Object::Instantiate(nullptr), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "null or destroyed"), 1);
    // A texture declares no copy; it is refused with an error naming its type, as there is no
    // owning object to name.
    engine::Texture2D texture(2, 2);
    EXPECT_EQ(Object::Instantiate(&texture), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "a Engine.Texture2D cannot be copied"), 1);

    engine::Material material("UI/Default");
    material.SetName("Mat");
    material.SetColor("_Color", engine::Color{0, 1, 0, 1});
    auto* copy = dynamic_cast<engine::Material*>(Object::Instantiate(&material));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Mat(Clone)");
    EXPECT_EQ(copy->shaderName(), "UI/Default");
    EXPECT_EQ(copy->GetColor("_Color"), (engine::Color{0, 1, 0, 1}));
    // The material copy is attached to no scene object, so the test destroys it itself.
    Object::Destroy(copy);
}

}  // namespace

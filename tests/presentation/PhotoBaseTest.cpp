// The image component borrowing rigs from the shared cache: sizes, the pool round trip, targets
// and camera placement, the root following the component, and the refused operations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/RenderLog.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/PhotoBase.h"

namespace {

using engine::SceneObject;
using Framework::PhotoBase;
using Framework::PhotoProducerCache;

// Follows a UI image that borrows a rig, made of a root, a camera, a target container and a render
// texture, from the shared cache. TurnOn fetches a rig by size and shows its texture, ShowTarget
// moves objects under it, and TurnOff or destroying the component returns it. The culling layer is
// set before any rig is fetched because a rig takes its camera mask when it is built. Calls that
// need a rig throw while none is held.
class Photo : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        cache().SetCullingLayer(8);
    }
    static PhotoProducerCache& cache() { return PhotoProducerCache::Instance(); }
    // A UI element of the given size with a photo component.
    static PhotoBase* Image(float w, float h) {
        SceneObject* go = SceneObject::Create("portrait");
        // TurnOn without arguments takes its size from here, so an image of 101 by 49.5 asks for a
        // rig of 101 by 50.
        go->AddComponent<engine::RectTransform>()->SetSizeDelta({w, h});
        return PhotoBase::Add(go);
    }
    // Counts the logged camera passes that drew into the given texture. Both the camera name and
    // the text form of the destination have to match, so passes of other rigs are left out.
    static int CameraRendersInto(const engine::RenderTexture* rt) {
        int n = 0;
        for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::CameraBegin)) {
            n += e.camera == "Camera" && e.destination == engine::RenderLog::Describe(rt) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(Photo, ANewImageGetsNoHitsNoTextureAndThePhotoMaterialWhileAnExistingImageIsKept) {
    engine::Material* mat = engine::AssetStore::Add(std::make_unique<engine::Material>("photo")).Get();
    // Has to come before Image(), because the material is assigned when the component creates its
    // own raw image.
    cache().SetPhotoMaterial(mat);
    PhotoBase* fresh = Image(10, 10);
    EXPECT_FALSE(fresh->rawImage()->raycastTarget());
    EXPECT_EQ(fresh->rawImage()->texture(), nullptr);
    EXPECT_EQ(fresh->rawImage()->material(), mat);
    fresh->EnableClick(true);
    EXPECT_TRUE(fresh->rawImage()->raycastTarget());

    SceneObject* go = SceneObject::Create("own image");
    go->AddComponent<engine::RectTransform>();
    auto* own = go->AddComponent<engine::RawImage>();
    // Add finds the raw image already there and leaves its hits and material alone; only an image
    // it creates itself gets the photo settings.
    PhotoBase* kept = PhotoBase::Add(go);
    EXPECT_EQ(kept->rawImage(), own);
    EXPECT_TRUE(own->raycastTarget());
    EXPECT_NE(own->material(), mat);
}

TEST_F(Photo, TurnOnSizesTheRigByCeilingShowsItsTextureAndTurnOffPoolsItForTheNextImage) {
    // The pool is keyed by whole pixel sizes. Without this slot the capacity for 101 x 50 is 0,
    // and TurnOff would dispose the rig instead of keeping it.
    cache().SetCapacity(101, 50, 1);
    PhotoBase* photo = Image(10, 10);
    // A second Add on the same object returns the component it already has.
    EXPECT_EQ(PhotoBase::Add(&photo->sceneObject()), photo);
    ASSERT_NE(photo->rawImage(), nullptr);
    EXPECT_FALSE(photo->IsOn());

    photo->TurnOn(100.2f, 50.0f);
    ASSERT_TRUE(photo->IsOn());
    auto rig = photo->producer();
    EXPECT_EQ(rig->renderTexture()->width(), 101);
    EXPECT_EQ(rig->renderTexture()->height(), 50);
    EXPECT_EQ(photo->rawImage()->texture(), rig->renderTexture());
    EXPECT_EQ(rig->rtCamera()->cullingMask(), 1 << 8);

    photo->TurnOn(300.0f, 300.0f);  // already on: nothing is fetched
    EXPECT_EQ(photo->producer(), rig);

    photo->TurnOff();
    EXPECT_FALSE(photo->IsOn());
    // Turning off leaves the texture on the image; what changes is that IsOn turns false and the
    // rig's root goes inactive.
    EXPECT_EQ(photo->rawImage()->texture(), rig->renderTexture());
    EXPECT_FALSE(rig->producerContainer()->activeSelf());

    // 49.5 rounds up to 50, which meets the same pool key as the first image's 100.2 x 50.
    PhotoBase* next = Image(101, 49.5f);
    next->TurnOn();
    EXPECT_EQ(next->producer(), rig);
    EXPECT_TRUE(rig->producerContainer()->activeSelf());
}

TEST_F(Photo, TargetsTakeThePhotoLayerAndTheRigCameraRendersThemIntoItsTexture) {
    PhotoBase* photo = Image(64, 64);
    photo->TurnOn();
    auto rig = photo->producer();

    SceneObject* model = SceneObject::Create("model");
    SceneObject* part = SceneObject::Create("part");
    part->transform().SetParent(&model->transform(), false);
    model->transform().SetLocalPosition({1, 2, 3});
    // The move under the rig keeps the local position, so the model ends up 1 to the right of the
    // rig's root wherever that root stands. The true passes the photo layer on to the children as
    // well.
    photo->ShowTarget(model, true);
    EXPECT_EQ(model->layer(), 8);
    EXPECT_EQ(part->layer(), 8);
    EXPECT_EQ(model->transform().parent(), &rig->targetContainer()->transform());
    EXPECT_FLOAT_EQ(model->transform().position().x, rig->producerContainer()->transform().position().x + 1);

    SceneObject* single = SceneObject::Create("single");
    SceneObject* below = SceneObject::Create("below");
    below->transform().SetParent(&single->transform(), false);
    // With false only the object itself changes layer; the child stays on layer 0, which the rig
    // camera's mask leaves out.
    photo->ShowTarget(single, false);
    EXPECT_EQ(single->layer(), 8);
    EXPECT_EQ(below->layer(), 0);

    photo->SetCameraPosition(0, 1, -5);
    photo->SetCameraRotation(0, 90, 0);
    const auto& eye = rig->rtCamera()->sceneObject().transform();
    EXPECT_FLOAT_EQ(eye.localPosition().z, -5.0f);
    EXPECT_NEAR(eye.localEulerAngles().y, 90.0f, 1e-3f);

    Frame();
    EXPECT_EQ(CameraRendersInto(rig->renderTexture()), 1);

    // A weak handle, since the raw model pointer may no longer be used once the removal has
    // destroyed the object.
    const engine::Ref<SceneObject> held(model);
    photo->RemoveAllTargets();
    // Removal destroys the targets rather than just detaching them, and the frame lets that
    // finish.
    Frame();
    EXPECT_EQ(rig->targetContainer()->transform().childCount(), 0);
    EXPECT_FALSE(held.IsAlive());
}

TEST_F(Photo, TheRigRootFollowsTheComponentAndSurvivesASceneLoad) {
    engine::SceneManager::AddBuildScene("Next", [] {});
    PhotoBase* photo = Image(32, 32);
    photo->TurnOn();
    auto rig = photo->producer();
    SceneObject* root = rig->producerContainer();

    photo->SetEnabled(false);
    EXPECT_FALSE(root->activeSelf());
    Frame();
    // An inactive root takes the rig camera with it, so a hidden photo costs no render pass.
    EXPECT_EQ(CameraRendersInto(rig->renderTexture()), 0);
    photo->SetEnabled(true);
    EXPECT_TRUE(root->activeSelf());

    // Turning on while the image is hidden keeps the root off.
    photo->sceneObject().SetActive(false);
    photo->TurnOn();
    EXPECT_FALSE(root->activeSelf());
    photo->sceneObject().SetActive(true);
    EXPECT_TRUE(root->activeSelf());

    // Only the image is marked to outlive the load, yet the rig's root has to survive too, or the
    // photo would be left with a dead rig.
    SceneObject::DontDestroyOnLoad(&photo->sceneObject());
    ASSERT_TRUE(engine::SceneManager::LoadScene("Next"));
    Frame();
    EXPECT_EQ(rig->producerContainer(), root);

    // Destroying the component gives the rig back (capacity 0 here: disposed).
    engine::Object::Destroy(photo);
    // The component hands its rig back when the deferred destroy runs, so the rig is checked only
    // after this frame.
    Frame();
    EXPECT_EQ(rig->producerContainer(), nullptr);
}

TEST_F(Photo, OperationsWithoutARigOrOnANonUiObjectAreRefusedByName) {
    PhotoBase* photo = Image(0.0f, 20.0f);
    photo->TurnOn();  // rounds to 0 wide: stays off with a warning
    EXPECT_FALSE(photo->IsOn());
    // An empty size is a logged warning, unlike the calls below, which throw.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "PhotoBase.TurnOn"), 1);

    SceneObject* model = SceneObject::Create("model");
    // The first four need a rig that the photo does not hold; the last has a component on an
    // object without a RectTransform.
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"ShowTarget", [&] { photo->ShowTarget(model, true); }},
        {"RemoveAllTargets", [&] { photo->RemoveAllTargets(); }},
        {"SetCameraPosition", [&] { photo->SetCameraPosition(0, 0, 0); }},
        {"SetCameraRotation", [&] { photo->SetCameraRotation(0, 0, 0); }},
        {"TurnOn", [&] { PhotoBase::Add(SceneObject::Create("plain"))->TurnOn(); }},
    };
    for (const auto& [name, call] : refused) {
        // Caught by hand because the message is checked too: it has to name the refused method.
        try {
            call();
            ADD_FAILURE() << name << " was not refused";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    photo->TurnOff();  // nothing held: nothing happens
}

}  // namespace

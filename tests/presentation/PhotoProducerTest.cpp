// Rig numbering and grid placement, the parts and settings of a new rig, and the size-keyed pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "presentation/PhotoProducer.h"

namespace {

using engine::Vector3;
using Framework::PhotoProducer;
using Framework::PhotoProducerCache;
using Framework::PhotoProducerCounter;

// Builds rigs directly and through a cache of the test's own, and checks their position, parts and
// reuse. Building a rig takes the next number from one global counter, and that number decides
// both its name and its place in the world. SetUp therefore puts the counter back to 1, which also
// lets tests use it to tell a newly built rig from a pooled one.
class PhotoRig : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PhotoProducerCounter::SetCounterForTesting(1);
    }
    // Fixes the mask to layer 8, the depth to 24 bits and the samples to 4; the checks on a new
    // rig's camera and texture rely on these.
    static std::shared_ptr<PhotoProducer> Make(int w = 64, int h = 32) {
        return std::make_shared<PhotoProducer>(w, h, 1 << 8, 24, engine::RenderTextureFormat::ARGB32, 4);
    }
};

TEST_F(PhotoRig, RigsAreNumberedAndPlacedOnTheFarGridWrappingAfterAFullCycle) {
    struct Case {
        int counter;
        std::string name;
        Vector3 position;
        int next;
    };
    // The number is split in base 30 and each digit is scaled by 2000: 931 = 1 x 900 + 1 x 30 + 1
    // gives (2000, 2000, 2000). 27000 / 900 = 30 gives z = 60000, the far end, after which the
    // counter jumps to -27000 and climbs again. Negative numbers give negative digits, so they
    // fill the mirrored side.
    const Case cases[] = {
        {1, "PhotoProducer_1", {2000, 0, 0}, 2},
        {31, "PhotoProducer_31", {2000, 2000, 0}, 32},
        {931, "PhotoProducer_931", {2000, 2000, 2000}, 932},
        {27000, "PhotoProducer_27000", {0, 0, 60000}, -27000},
        {-27000, "PhotoProducer_-27000", {0, 0, -60000}, -26999},
        {-931, "PhotoProducer_-931", {-2000, -2000, -2000}, -930},
        {0, "PhotoProducer_0", {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        PhotoProducerCounter::SetCounterForTesting(c.counter);
        auto rig = Make();
        const Vector3 at = rig->producerContainer()->transform().position();
        EXPECT_EQ(rig->producerContainer()->GetName(), c.name);
        EXPECT_FLOAT_EQ(at.x, c.position.x) << c.name;
        EXPECT_FLOAT_EQ(at.y, c.position.y) << c.name;
        EXPECT_FLOAT_EQ(at.z, c.position.z) << c.name;
        EXPECT_EQ(PhotoProducerCounter::GetCounter(), c.next) << c.name;
        rig->Dispose();
    }
}

TEST_F(PhotoRig, ANewRigHasItsTargetContainerCameraAndTextureSetUp) {
    auto rig = Make(64, 32);
    engine::SceneObject* root = rig->producerContainer();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(rig->targetContainer(), nullptr);
    EXPECT_EQ(rig->targetContainer()->GetName(), "TargetContainer");
    EXPECT_EQ(rig->targetContainer()->transform().parent(), &root->transform());
    const Vector3 local = rig->targetContainer()->transform().localPosition();
    EXPECT_FLOAT_EQ(local.x, 0.0f);

    engine::Camera* camera = rig->rtCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->sceneObject().GetName(), "Camera");
    EXPECT_EQ(camera->sceneObject().transform().parent(), &root->transform());
    EXPECT_FALSE(camera->useOcclusionCulling());
    EXPECT_TRUE(camera->enabled());
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::SolidColor);
    // Clearing to zero alpha leaves the texture transparent wherever no target is drawn.
    EXPECT_EQ(camera->backgroundColor(), (engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(camera->cullingMask(), 1 << 8);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 1000.0f);

    engine::RenderTexture* rt = rig->renderTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(camera->targetTexture(), rt);
    EXPECT_EQ(rt->width(), 64);
    EXPECT_EQ(rt->height(), 32);
    EXPECT_EQ(rt->depth(), 24);
    EXPECT_EQ(rt->antiAliasing(), 4);

    // No anti-aliasing asked: the texture keeps its own sample count.
    auto plain = std::make_shared<PhotoProducer>(8, 8, 0, 0, engine::RenderTextureFormat::ARGB32, 0);
    EXPECT_EQ(plain->renderTexture()->antiAliasing(), 1);

    rig->Dispose();
    // The parts are destroyed at the end of the frame; after that the accessors return null
    // instead of dangling pointers.
    Frame();
    EXPECT_EQ(rig->producerContainer(), nullptr);
    EXPECT_EQ(rig->renderTexture(), nullptr);
    EXPECT_EQ(rig->rtCamera(), nullptr);
    rig->Dispose();  // a second time skips what is gone
}

TEST_F(PhotoRig, CacheSettingsReachNewRigsOnly) {
    PhotoProducerCache cache;
    auto before = cache.Fetch(16, 16);
    EXPECT_EQ(before->rtCamera()->cullingMask(), 0);  // renders nothing until a layer is set
    EXPECT_EQ(before->renderTexture()->depth(), 24);  // 32 bits are taken as 24
    EXPECT_EQ(before->renderTexture()->antiAliasing(), 2);

    // The getter returns the layer as it was set, but the mask uses only its low five bits: 40 -
    // 32 = 8, hence 1 << 8.
    cache.SetCullingLayer(40);
    EXPECT_EQ(cache.GetCullingLayer(), 40);
    EXPECT_EQ(cache.cullingMask(), 1 << 8);
    cache.SetRenderTextureDepth(16);
    cache.SetAALevel(8);
    auto after = cache.Fetch(16, 16);
    EXPECT_EQ(after->rtCamera()->cullingMask(), 1 << 8);
    EXPECT_EQ(after->renderTexture()->depth(), 16);
    EXPECT_EQ(after->renderTexture()->antiAliasing(), 8);
    // A rig already handed out keeps the mask it was built with, so settings have to be made
    // before the first fetch.
    EXPECT_EQ(before->rtCamera()->cullingMask(), 0);

    // A zero or negative side is refused with null, before a number is taken from the counter.
    EXPECT_EQ(cache.Fetch(0, 16), nullptr);
    EXPECT_EQ(cache.Fetch(16, -1), nullptr);
    EXPECT_EQ(PhotoProducerCounter::GetCounter(), 3);  // the refused fetches made nothing
}

TEST_F(PhotoRig, ThePoolKeepsRigsUpToItsCapacityAndHandsThemOutLastInFirstOut) {
    PhotoProducerCache cache;
    cache.SetCapacity(256, 256, 2);
    auto a = cache.Fetch(256, 256);
    auto b = cache.Fetch(256, 256);
    auto c = cache.Fetch(256, 256);
    // Leaves traces on both rigs, a target under one and a switched-off container on the other, to
    // show later what a new fetch resets.
    engine::SceneObject* target = engine::SceneObject::Create("model");
    target->transform().SetParent(&a->targetContainer()->transform(), false);
    b->targetContainer()->SetActive(false);

    cache.Return(a);
    cache.Return(b);
    cache.Return(c);
    cache.Return(nullptr);
    // The first two returns fill both slots, the third finds the pool full, and the null is
    // ignored.
    EXPECT_EQ(cache.PooledCount(256, 256), 2);
    EXPECT_FALSE(a->producerContainer()->activeSelf());
    EXPECT_FALSE(b->producerContainer()->activeSelf());
    Frame();
    EXPECT_EQ(c->producerContainer(), nullptr);  // past capacity: disposed

    // Other sizes have capacity 0 and are disposed at once.
    auto other = cache.Fetch(256, 128);
    cache.Return(other);
    Frame();
    EXPECT_EQ(other->producerContainer(), nullptr);

    const int counter = PhotoProducerCounter::GetCounter();
    // b went in after a, so it comes out first.
    EXPECT_EQ(cache.Fetch(256, 256), b);
    // Fetching switches the target container back on.
    EXPECT_TRUE(b->targetContainer()->activeSelf());
    auto again = cache.Fetch(256, 256);
    EXPECT_EQ(again, a);
    // Targets are not cleared by the pool, so a borrower that wants an empty rig has to remove
    // them.
    EXPECT_EQ(a->targetContainer()->transform().childCount(), 1);  // the old target stays
    // An unchanged counter proves that both fetches were served from the pool.
    EXPECT_EQ(PhotoProducerCounter::GetCounter(), counter);
    EXPECT_EQ(cache.PooledCount(256, 256), 0);

}

}  // namespace

// Render queues of an artist's effect: the material copies its start gives the tagged parts, the
// sort by distance from the main camera, the renumbering per distance group and the write into
// the materials.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "presentation/RenderQueueAutoSort.h"

namespace {

using engine::SceneObject;
using Framework::RenderQueueModifier_ForArtist;

// Builds an effect of tagged parts that share one material and checks how the sorter on their root
// orders, renumbers and writes their render queues. The sorter collects the parts when it starts,
// so they have to exist before Sorter() is called. It keeps its own ordered list of ids and
// queues; sorting and renumbering work on that list, and UpdateRenderQueue carries the numbers
// into the materials. Camera and root stay at the origin, so a part's z is also its distance.
class RenderQueueTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject* eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
        root = SceneObject::Create("Effect");
        material = engine::AssetStore::Add(std::make_unique<engine::Material>("Particles/Additive")).Get();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The store owns the material added in SetUp, so it is emptied here for the next test.
        engine::AssetStore::DestroyAll();
    }
    // A tagged part at depth z in front of the camera, drawn with the shared material.
    SceneObject* Part(const std::string& name, int queue, float z = 0, bool renderer = true) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetParent(&root->transform(), false);
        o->transform().SetLocalPosition({0, 0, z});
        // A part without a renderer still gets its modifier, which makes it an entry with a queue
        // but no material.
        if (renderer) o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        o->AddComponent<RenderQueueModifier_ForArtist>()->renderQueue = queue;
        return o;
    }
    // The frame runs the sorter's start, which gathers the parts and hands out the material
    // copies.
    RenderQueueAutoSort* Sorter() {
        auto* sort = root->AddComponent<RenderQueueAutoSort>();
        Frame();
        return sort;
    }
    // (name, queue) in the sorter's order.
    std::vector<std::pair<std::string, int>> Order(const RenderQueueAutoSort& sort) const {
        std::vector<std::pair<std::string, int>> out;
        // The vector's order is the sort result; at() throws if a listed id has no name, so a gap
        // between the two containers fails the test.
        for (const auto& [id, queue] : sort.renderQueues) out.emplace_back(sort.nameMaps.at(id), queue);
        return out;
    }
    // Reads the shared material, which after the start is the part's copy. The part must have a
    // renderer.
    static engine::Material* Drawn(SceneObject* o) { return o->GetComponent<engine::Renderer>()->sharedMaterial(); }

    SceneObject* root = nullptr;
    engine::Material* material = nullptr;
};

TEST_F(RenderQueueTest, StartGivesOneCopyPerSourceMaterialAndQueue) {
    SceneObject* a = Part("a", 3000);
    SceneObject* b = Part("b", 3000);
    SceneObject* c = Part("c", 3000);
    SceneObject* d = Part("d", 3001);
    SceneObject* bare = Part("bare", 3005, 0, false);
    // A second modifier on one object is skipped, so every later part keeps its queue.
    c->AddComponent<RenderQueueModifier_ForArtist>()->renderQueue = 4000;
    RenderQueueAutoSort* sort = Sorter();

    // c keeps 3000 instead of the 4000 of its second modifier, and bare is listed although it
    // draws nothing.
    EXPECT_EQ(Order(*sort), (std::vector<std::pair<std::string, int>>{
                                {"a", 3000}, {"b", 3000}, {"c", 3000}, {"d", 3001}, {"bare", 3005}}));
    EXPECT_EQ(log->Count(engine::LogType::Warning, "second RenderQueueModifier_ForArtist"), 1);
    // a, b and c have the same source and queue and so share one copy, while d's queue 3001 needs
    // another.
    engine::Material* first = Drawn(a);
    ASSERT_NE(first, material);
    EXPECT_EQ(first->renderQueue(), 3000);
    EXPECT_EQ(Drawn(b), first);
    EXPECT_EQ(Drawn(c), first);
    ASSERT_NE(Drawn(d), first);
    EXPECT_EQ(Drawn(d)->renderQueue(), 3001);
    EXPECT_EQ(material->renderQueue(), engine::Material::kGeometryQueue) << "the source stays as it was";
    // The outer key is the source material and the inner entries are its copies: one source, with
    // copies for 3000 and 3001.
    ASSERT_EQ(sort->childShareMaterials.size(), 1u);
    EXPECT_EQ(sort->childShareMaterials.at(material->GetInstanceID()).size(), 2u);
    EXPECT_EQ(bare->GetComponent<engine::Renderer>(), nullptr);
}

TEST_F(RenderQueueTest, SortingByDistanceBreaksTiesByQueueAndReversesTheViewModes) {
    Part("near", 3002, 5);
    Part("tie", 3001, 5);
    Part("far", 3000, 7);
    RenderQueueAutoSort* sort = Sorter();
    struct Case {
        int mode;
        int queueOrder;
        std::vector<std::pair<std::string, int>> order;
    };
    // Modes 3 and 4 put the nearest first, with ties going to the lower queue when queueOrder is 1
    // and to the higher when it is 0. Mode 1 turns the whole list around, ties included, so near
    // with 3002 comes before tie with 3001.
    const std::vector<Case> cases = {
        {4, 1, {{"tie", 3001}, {"near", 3002}, {"far", 3000}}},
        {4, 0, {{"near", 3002}, {"tie", 3001}, {"far", 3000}}},
        {1, 1, {{"far", 3000}, {"near", 3002}, {"tie", 3001}}},
        {3, 1, {{"tie", 3001}, {"near", 3002}, {"far", 3000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " queueOrder " << c.queueOrder);
        sort->selectedIndex = c.mode;
        sort->queueOrder = c.queueOrder;
        // The same sorter is sorted again for each case, so the mode and tie rule have to be set
        // first and the result may not depend on the order left before.
        sort->SortQueueByDistance();
        EXPECT_EQ(Order(*sort), c.order);
        EXPECT_TRUE(sort->isGroup);
        ASSERT_EQ(sort->displayList.size(), 2u) << "two distance groups";
        // The groups follow the list order: mode 1 starts with far alone at distance 7, the others
        // with the two parts at 5.
        EXPECT_EQ(sort->displayList[0].second.size(), c.mode == 1 ? 1u : 2u);
    }
    // Fold states are keyed by the text form of the distance. The group at 5 is open after
    // sorting, and foldList closes the one at 7.
    EXPECT_TRUE(sort->foldouts.at(RenderQueueAutoSort::KeyText(5)));
    sort->foldList();
    EXPECT_FALSE(sort->foldouts.at(RenderQueueAutoSort::KeyText(7)));
    EXPECT_EQ(RenderQueueAutoSort::findChild(&root->transform(), "far")->sceneObject().GetName(), "far");
    EXPECT_EQ(RenderQueueAutoSort::findChild(&root->transform(), "none"), nullptr);
}

TEST_F(RenderQueueTest, RenumberingStepsTheQueuePerDistanceGroupAndSkipsLockedParts) {
    SceneObject* one = Part("one", 3100, 1);
    SceneObject* alsoOne = Part("alsoOne", 3101, 1);
    SceneObject* two = Part("two", 3102, 2);
    SceneObject* locked = Part("locked", 2500, 3);
    SceneObject* four = Part("four", 3103, 4);
    RenderQueueAutoSort* sort = Sorter();
    struct Case {
        int order;
        std::vector<int> queues;  // one, alsoOne, two, four
    };
    // With start 3000 and gap 10, order 1 gives the farthest group 3000 and climbs towards the
    // camera, and order 2 starts at 3000 with the nearest and steps down. Order 3 gives the
    // nearest 3020 and climbs with distance. Parts at the same distance share a number, and the
    // locked part at distance 3 uses up no step: two and four differ by 10 only.
    const std::vector<Case> cases = {
        {1, {3020, 3020, 3010, 3000}},
        {2, {3000, 3000, 2990, 2980}},
        {3, {3020, 3020, 3030, 3040}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // Locks are keyed by instance id; the locked part must keep 2500 both in the sorter's list
        // and in its material.
        sort->locks[locked->GetInstanceID()] = 1;
        sort->startQueue = 3000;
        sort->gap = 10;
        sort->autoGapOder = c.order;
        sort->AdjustQueueGap();
        const std::vector<SceneObject*> parts = {one, alsoOne, two, four};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(sort->QueueOf(parts[i]->GetInstanceID()), c.queues[i]) << parts[i]->GetName();
        }
        EXPECT_EQ(sort->QueueOf(locked->GetInstanceID()), 2500);
        // QueueOf answers from the sorter's list, so the materials are checked separately after
        // this write.
        sort->UpdateRenderQueue();
        EXPECT_EQ(Drawn(two)->renderQueue(), c.queues[2]);
        EXPECT_EQ(Drawn(locked)->renderQueue(), 2500);
    }
}

}  // namespace

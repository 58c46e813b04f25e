// Renderers as data: shared and own materials, bounds of what they draw, fields and copies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace {

using engine::Material;
using engine::SceneObject;
using engine::Vector3;

class Renderers : public kivtest::EngineTest {
protected:
    // The base tears down first and the asset store is emptied after it, so materials, textures
    // and sprites added by one test don't show up in the asset counts of the next.
    void TearDown() override {
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
};

TEST_F(Renderers, ReadingTheMaterialGivesTheRendererItsOwnCopy) {
    auto shared = engine::AssetStore::Add(std::make_unique<Material>("Unlit"));
    shared->SetName("Stone");
    shared->SetMainColor({1, 1, 1, 1});
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    auto* ra = a->AddComponent<engine::MeshRenderer>();
    auto* rb = b->AddComponent<engine::MeshRenderer>();
    ra->SetSharedMaterial(shared.Get());
    rb->SetSharedMaterial(shared.Get());
    // Counted once the shared material is in the store, so later differences come from the
    // renderers' copies alone.
    const std::size_t assets = engine::AssetStore::Count();

    // The first read makes the copy, names it after its source with " (Instance)" added and puts
    // it in the renderer's shared slot as well. rb, whose material is never read this way, keeps
    // pointing at the original.
    Material* own = ra->material();
    ASSERT_NE(own, shared.Get());
    EXPECT_EQ(own->GetName(), "Stone (Instance)");
    EXPECT_EQ(own->shaderName(), "Unlit");
    EXPECT_EQ(ra->material(), own) << "the copy is kept";
    EXPECT_EQ(ra->sharedMaterial(), own);
    own->SetMainColor({1, 0, 0, 1});
    EXPECT_EQ(shared->color(), (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(rb->sharedMaterial(), shared.Get());
    EXPECT_EQ(engine::AssetStore::Count(), assets + 1);

    // A new shared material replaces the copy, which goes.
    engine::Ref<Material> ownRef(own);
    // Setting a shared material drops the copy even when it is the very material the copy was made
    // from. The raw pointer own is dangling from here on, so the test asks the Ref, which turns
    // false once its object is gone.
    ra->SetSharedMaterial(shared.Get());
    EXPECT_FALSE(ownRef);
    // The renderer's copy goes with the renderer.
    ownRef = engine::Ref<Material>(ra->material());
    engine::Object::DestroyImmediate(a);
    EXPECT_FALSE(ownRef);
    // Both copies are gone again, while the shared material outlives the renderer that used it.
    EXPECT_EQ(engine::AssetStore::Count(), assets);
    // No material at all: a default one of its own.
    SceneObject* c = SceneObject::Create("C");
    auto* rc = c->AddComponent<engine::LineRenderer>();
    ASSERT_NE(rc->material(), nullptr);
    EXPECT_EQ(rc->material()->GetName(), "Default-Material (Instance)");
}

TEST_F(Renderers, BoundsFollowWhatTheyDrawAndTheTransform) {
    SceneObject* go = SceneObject::Create("Mesh");
    go->transform().SetLocalPosition({10, 0, 0});
    go->transform().SetLocalScale({2, 2, 2});
    auto* mesh = go->AddComponent<engine::MeshRenderer>();
    // A size of {1, 2, 3} under a scale of 2 gives bounds of {2, 4, 6}, centred on the object's
    // position.
    ASSERT_TRUE(mesh->SetField("size", nlohmann::json::array({1, 2, 3})));
    EXPECT_EQ(mesh->bounds().center, (Vector3{10, 0, 0}));
    EXPECT_EQ(mesh->bounds().size(), (Vector3{2, 4, 6}));

    SceneObject* line = SceneObject::Create("Line");
    line->transform().SetLocalPosition({5, 5, 5});
    auto* lr = line->AddComponent<engine::LineRenderer>();
    lr->SetPositions({{0, 0, 0}, {4, 2, 0}});
    EXPECT_EQ(lr->bounds().min(), (Vector3{0, 0, 0})) << "world-space points stay where they are";
    lr->SetUseWorldSpace(false);
    // In local space the transform applies, so the lowest point {0, 0, 0} lands on {5, 5, 5}.
    EXPECT_EQ(lr->bounds().min(), (Vector3{5, 5, 5}));
    // Growing from two points to three fills the new one with zeros. Reading index 7, past the
    // end, gives zeros too instead of failing.
    lr->SetPositionCount(3);
    EXPECT_EQ(lr->GetPosition(2), (Vector3{0, 0, 0}));
    EXPECT_EQ(lr->GetPosition(7), (Vector3{0, 0, 0}));
    lr->SetPosition(-1, {1, 1, 1});  // ignored
    // A negative count ends up as zero points.
    lr->SetPositionCount(-4);
    EXPECT_EQ(lr->positionCount(), 0);

    auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(200, 100));
    auto sprite = engine::AssetStore::Add(engine::Sprite::Create("s", texture, {0, 0, 200, 100}, {0.5f, 0.5f}, 100, nullptr));
    ASSERT_TRUE(sprite);
    SceneObject* s = SceneObject::Create("Sprite");
    auto* sr = s->AddComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->bounds().size(), (Vector3{0, 0, 0}));
    sr->SetSprite(sprite.Get());
    // 200 by 100 pixels at 100 pixels per unit make 2 by 1 units, flat in z. The pivot {0.5, 0.5}
    // is the sprite's middle, so the centre stays on the object.
    EXPECT_EQ(sr->bounds().size(), (Vector3{2, 1, 0}));
    EXPECT_EQ(sr->bounds().center, (Vector3{0, 0, 0}));
}

TEST_F(Renderers, FieldsAndCopies) {
    SceneObject* go = SceneObject::Create("R");
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    EXPECT_TRUE(sr->SetField("sortingOrder", 7));
    EXPECT_TRUE(sr->SetField("color", nlohmann::json::array({1, 0, 0, 0.5})));
    EXPECT_TRUE(sr->SetField("flipX", true));
    // SetField answers false for a value of the wrong type, an array of the wrong length and an
    // unknown name.
    EXPECT_FALSE(sr->SetField("sortingOrder", "high"));
    EXPECT_FALSE(sr->SetField("color", nlohmann::json::array({1, 0})));
    EXPECT_FALSE(sr->SetField("nothing", 1));
    auto* copy = static_cast<SceneObject*>(engine::Object::Instantiate(go));
    auto* csr = copy->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(csr, nullptr);
    // The copy carries the accepted values; the refused writes above left 7 and the four-part
    // colour as they were.
    EXPECT_EQ(csr->sortingOrder(), 7);
    EXPECT_EQ(csr->color(), (engine::Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(csr->flipX());
    // Renderer itself names the family and cannot be added.
    EXPECT_FALSE(engine::Renderer::StaticType().CanCreate());
    // Looking up the base type by name finds the derived component.
    EXPECT_EQ(go->GetComponent("Engine.Renderer"), sr);
}

}  // namespace

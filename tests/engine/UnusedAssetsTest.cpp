// Unloading unused assets: what handles keep, what a bundle's own handles do not keep, chains of
// assets that hold each other.
#include <gtest/gtest.h>

#include <memory>

#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"

namespace {

using engine::AssetStore;
using engine::Material;
using engine::Ref;
using engine::Texture2D;

class UnusedAssets : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AssetStore::DestroyAll();
    }
    void TearDown() override {
        EngineTest::TearDown();
        AssetStore::DestroyAll();
    }
};

TEST_F(UnusedAssets, HeldAssetsStayAndChainsOfUnusedOnesGo) {
    // A material nobody holds, holding a texture only it holds: both go, over two passes.
    Texture2D* texture = AssetStore::Add(std::make_unique<Texture2D>(2, 2)).Get();
    {
        auto material = AssetStore::Add(std::make_unique<Material>("Unlit"));
        material->SetTexture("_MainTex", Ref<engine::Texture>(texture));
    }
    // A material a renderer uses, and a texture a test handle keeps.
    auto used = AssetStore::Add(std::make_unique<Material>("Lit"));
    engine::SceneObject::Create("R")->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(used.Get());
    auto kept = AssetStore::Add(std::make_unique<Texture2D>(1, 1));
    Ref<Material> usedRef = used;
    used.Reset();
    // A material marked not to be unloaded (an effect's own), held by nothing, stays with what it
    // holds (no handle is kept here: one would hold it).
    {
        auto made = AssetStore::Add(std::make_unique<Material>("Hidden/Blur"));
        made->SetHideFlags(engine::HideFlags::DontSave);
        made->SetTexture("_MainTex", Ref<engine::Texture>(AssetStore::Add(std::make_unique<Texture2D>(1, 1)).Get()));
    }
    ASSERT_EQ(AssetStore::Count(), 6u);

    auto op = engine::Resources::UnloadUnusedAssets();
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(AssetStore::Count(), 4u);
    bool pinnedStays = false;
    for (auto& m : AssetStore::FindAll<Material>()) pinnedStays = pinnedStays || (m->shaderName() == "Hidden/Blur" && m->mainTexture());
    EXPECT_TRUE(pinnedStays);
    EXPECT_TRUE(usedRef);
    EXPECT_TRUE(kept);
    EXPECT_EQ(AssetStore::DestroyUnused(), 0) << "nothing left to free";
}

}  // namespace

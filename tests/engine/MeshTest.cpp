// Meshes as data: sub-meshes, combining pieces, packing textures into an atlas, finding objects by
// tag, and the pose the render log records for each drawn object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Mesh.h"
#include "engine/RenderLog.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace {

using engine::Mesh;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// Fixture for tests whose textures live in the static asset store. Meshes are held by unique_ptr
// or on the stack, so only what Filled adds needs the store emptied afterwards.
class Meshes : public kivtest::EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
    // A quad of two triangles at x offset `x`, with texture coordinates.
    static std::unique_ptr<Mesh> Quad(const char* name, float x) {
        // Corners run counter-clockwise from the lower left, and both triangles share the diagonal
        // 0-2. Texture coordinates follow the same order, so vertex 2 is (x + 1, 1, 0) with uv (1,
        // 1).
        auto m = std::make_unique<Mesh>(name);
        m->vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
        m->SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        m->triangles = {0, 1, 2, 0, 2, 3};
        return m;
    }
    // Moves the texture into the asset store and returns a Ref, from which the tests pass plain
    // pointers to the packer.
    static engine::Ref<engine::Texture2D> Filled(int w, int h, engine::Color c) {
        auto t = std::make_unique<engine::Texture2D>(w, h);
        std::vector<engine::Color> px(static_cast<std::size_t>(w * h), c);
        t->SetPixels(px);
        return engine::AssetStore::Add(std::move(t));
    }
};

TEST_F(Meshes, SubMeshesHoldTheirOwnTrianglesAndRejectBadIndices) {
    auto m = Quad("Q", 0);
    // Raising the count to 2 adds an empty slot after sub-mesh 0, whose six quad indices must stay
    // as they were.
    m->SetSubMeshCount(2);
    m->SetTriangles({0, 2, 3}, 1);
    EXPECT_EQ(m->subMeshCount(), 2);
    EXPECT_EQ(m->GetTriangles(1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(m->GetTriangles(0).size(), 6u);
    EXPECT_TRUE(m->GetTriangles(5).empty());

    // A quad has vertices 0 to 3, so index 9 rejects the whole list. Both bad calls log one error
    // each and leave the earlier {0, 2, 3} in place.
    m->SetTriangles({0, 1, 9}, 1);  // past the vertices
    m->SetTriangles({0, 1, 2}, 4);  // no such sub-mesh
    EXPECT_EQ(m->GetTriangles(1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(log->Count(engine::LogType::Error), 2);
}

TEST_F(Meshes, CombiningAppendsWholeMeshesAndMergesOrKeepsSubMeshes) {
    auto a = Quad("A", 0);
    auto b = Quad("B", 5);
    b->normals.assign(4, {0, 0, 1});  // only one piece has normals
    b->SetSubMeshCount(2);
    b->SetTriangles({1, 2, 3}, 1);

    Mesh kept("Kept");
    // With merging off, each piece becomes a sub-mesh of its own. Sub-mesh 1 of B uses three
    // vertices, yet all four of B's are appended, giving 4 + 4 = 8, and its indices {1, 2, 3}
    // become {5, 6, 7}.
    kept.CombineMeshes({{a.get(), 0, {}}, {b.get(), 1, {}}}, false, false);
    EXPECT_EQ(kept.vertexCount(), 8);
    ASSERT_EQ(kept.subMeshCount(), 2);
    EXPECT_EQ(kept.GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(kept.GetTriangles(1), (std::vector<int>{5, 6, 7})) << "indices move past the first piece's vertices";
    ASSERT_EQ(kept.normals.size(), 8u);
    // A has no normals, so its four slots are filled with zero vectors to keep the array as long
    // as the vertices. B's own normals start at slot 4.
    EXPECT_EQ(kept.normals[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(kept.normals[4], (Vector3{0, 0, 1}));
    // Vertex 6 is B's vertex 2, after the four vertices of A.
    EXPECT_EQ(kept.uv()[6], (Vector2{1, 1}));
    EXPECT_EQ(kept.bounds().min(), (Vector3{0, 0, 0}));
    EXPECT_EQ(kept.bounds().max(), (Vector3{6, 1, 0}));

    Mesh merged("Merged");
    engine::CombineInstance moved{a.get(), 0, engine::Matrix4x4::Translate({0, 0, 2})};
    // Sub-mesh 7 does not exist and the last piece has no mesh, so each logs an error and is
    // skipped. The other two merge into one list of 6 + 6 = 12 indices.
    merged.CombineMeshes({moved, {b.get(), 0, {}}, {b.get(), 7, {}}, {nullptr, 0, {}}}, true, true);
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.vertexCount(), 8) << "bad pieces are left out";
    EXPECT_EQ(merged.triangles.size(), 12u);
    EXPECT_EQ(merged.vertices[0], (Vector3{0, 0, 2})) << "matrices move the vertices when used";
    EXPECT_EQ(log->Count(engine::LogType::Error), 2);
}

TEST_F(Meshes, PackingPlacesTexturesOnShelvesAndCopiesTheirPixels) {
    auto red = Filled(64, 32, {1, 0, 0, 1});
    auto green = Filled(32, 64, {0, 1, 0, 1});
    auto blue = Filled(16, 16, {0, 0, 1, 1});
    engine::Texture2D atlas(128, 128);
    // The result keeps the input order, with a slot for the null entry too, even though placing
    // goes by height.
    const auto rects = atlas.PackTextures({red.Get(), nullptr, green.Get(), blue.Get()}, 0, 2048);
    ASSERT_EQ(rects.size(), 4u);
    // Tallest first: green at the origin, then red, then blue, on one shelf of 128.
    EXPECT_EQ(atlas.width(), 128);
    // The atlas is resized to what the shelf needs, 128 x 64, and the rectangles are fractions of
    // that size. Red starts after green's 32 pixels: x = 32 / 128 = 0.25, width 64 / 128 = 0.5,
    // height 32 / 64 = 0.5.
    EXPECT_EQ(atlas.height(), 64);
    EXPECT_EQ(rects[2], (Rect{0, 0, 0.25f, 1}));
    EXPECT_EQ(rects[0], (Rect{0.25f, 0, 0.5f, 0.5f}));
    EXPECT_EQ(rects[3], (Rect{0.75f, 0, 0.125f, 0.25f}));
    EXPECT_EQ(rects[1], (Rect{})) << "a missing texture takes no room";
    EXPECT_EQ(atlas.GetPixel(10, 60), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(atlas.GetPixel(40, 10), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(atlas.GetPixel(100, 5), (engine::Color{0, 0, 1, 1}));
    // Red covers only rows 0 to 31 of its columns, so row 40 above it stays transparent.
    EXPECT_EQ(atlas.GetPixel(40, 40), (engine::Color{0, 0, 0, 0}));
}

TEST_F(Meshes, PackingGrowsTheAtlasThenHalvesTexturesAndFailsWithoutChange) {
    auto big = Filled(300, 200, {1, 1, 1, 1});
    auto other = Filled(300, 200, {1, 1, 1, 1});
    engine::Texture2D grown(256, 256);
    // Side by side the pair needs over 600 pixels, more than 512, so it is stacked: 200 + 2 + 200
    // = 402 rows, which need a height of 512.
    auto rects = grown.PackTextures({big.Get(), other.Get()}, 2, 2048);
    ASSERT_EQ(rects.size(), 2u);
    // 256 x 256, then 512 x 256 are too small; at 512 x 512 the second goes on a second shelf.
    EXPECT_EQ(grown.width(), 512);
    EXPECT_EQ(grown.height(), 512);
    EXPECT_FLOAT_EQ(rects[1].y * 512, 202) << "padding between shelves";

    engine::Texture2D capped(64, 64);
    // A width of 300 cannot fit under the cap of 256. Halving gives 150 x 100, and two of those
    // stack within 256.
    rects = capped.PackTextures({big.Get(), other.Get()}, 0, 256);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FLOAT_EQ(rects[0].width * static_cast<float>(capped.width()), 150) << "halved once to fit in 256";
    EXPECT_LE(capped.width(), 256);

    engine::Texture2D refused(8, 8);
    // An empty list is the sign of failure. The atlas keeps its size and one error is logged.
    rects = refused.PackTextures({big.Get(), other.Get()}, 5000, 16);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(refused.width(), 8);
    EXPECT_EQ(log->Count(engine::LogType::Error, "PackTextures"), 1);
}

TEST_F(Meshes, ObjectsAreFoundByTagInSceneOrderAndInactiveOnesAreNot) {
    auto* a = engine::SceneObject::Create("A");
    auto* b = engine::SceneObject::Create("B");
    auto* c = engine::SceneObject::Create("C");
    auto* child = engine::SceneObject::Create("Child");
    // Child is created last but must be found before C, because the search follows the hierarchy:
    // A, its child, then C.
    child->transform().SetParent(&a->transform());
    for (auto* o : {a, c, child}) o->SetTag("Water");
    b->SetTag("Water");
    // B carries the same tag, so only its inactive state keeps it out of the result.
    b->SetActive(false);
    const auto found = engine::SceneObject::FindGameObjectsWithTag("Water");
    EXPECT_EQ(found, (std::vector<engine::SceneObject*>{a, child, c}));
    EXPECT_TRUE(engine::SceneObject::FindGameObjectsWithTag("None").empty());
}

TEST_F(Meshes, TheRenderLogRecordsThePoseEachObjectIsDrawnAt) {
    engine::SceneObject::Create("Cam")->AddComponent<engine::Camera>();
    auto* box = engine::SceneObject::Create("Box");
    box->AddComponent<engine::SkinnedMeshRenderer>();
    box->transform().SetPosition({1, 2, 3});
    box->transform().SetLocalEulerAngles({30, 0, 0});
    engine::SceneObject::Create("Bare");  // draws nothing
    Frame();
    const auto draws = engine::RenderLog::Of(engine::RenderLogEntry::Kind::Draw);
    // Bare has no renderer, so Box alone yields a draw entry for the one camera.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(engine::RenderLog::Text().find("draw Cam: Box at (1, 2, 3) rotation (30, 0, 0)"), std::string::npos)
        << engine::RenderLog::Text();
}

}  // namespace

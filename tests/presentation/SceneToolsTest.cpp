// The scene and artist tools: merging skinned meshes with an atlas, the water-reflection flip, the
// background snapshot, fog, the cylinder layout and the light batch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/RenderLog.h"
#include "engine/RenderSettings.h"
#include "engine/Screen.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "presentation/SceneTools.h"

namespace {

using engine::Color;
using engine::Mesh;
using engine::SceneObject;
using engine::SkinnedMeshRenderer;
using engine::Vector2;
using engine::Vector3;

// Runs the artist and scene tools on a test engine player and checks what they leave behind in
// scene objects, materials, render settings and logs. The fixture's helpers build small inputs:
// quads, materials with a texture of a chosen size, skinned parts with named bones, and a
// skeleton. Meshes and materials belong to the asset store while tests hold plain pointers, so
// those pointers are good only until teardown empties the store. A derived fixture adds a
// background camera and two renderers for the snapshot tests. Tests that depend on rendering
// advance frames and then read the render log.
class SceneTools : public kivtest::EngineTest {
protected:
    void TearDown() override {
        // The base teardown runs while the assets still exist; emptying the store first would
        // leave scene renderers pointing at destroyed meshes and materials during it.
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
    // A one-quad mesh asset.
    static Mesh* Quad(const std::string& name) {
        auto m = std::make_unique<Mesh>(name);
        m->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // Each texture coordinate equals the x and y of its vertex, so index 0 is the (0, 0)
        // corner and index 2 the (1, 1) corner. The merging test relies on this order when it
        // picks coordinates by index.
        m->SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        m->triangles = {0, 1, 2, 0, 2, 3};
        // The store takes ownership here, and the plain pointer returned stays usable until the
        // store is emptied in TearDown.
        return engine::AssetStore::Add(std::move(m)).Get();
    }
    static engine::Material* NewMaterial(const std::string& name, int texSide) {
        // The constructor argument is the shader name, which the merging test reads back as
        // "Skin". The material's own name is set separately on the next line.
        auto m = engine::AssetStore::Add(std::make_unique<engine::Material>("Skin"));
        m->SetName(name);
        // A side of 0 gives a material without a main texture, which the skeleton's own renderer
        // uses.
        if (texSide > 0) {
            auto t = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(texSide, texSide));
            m->SetMainTexture(engine::Ref<engine::Texture>(t.Get()));
        }
        return m.Get();
    }
    // A part: a skinned renderer with a quad, one material and bones named as given.
    SkinnedMeshRenderer* Part(const std::string& name, const std::vector<std::string>& boneNames, int texSide = 64) {
        auto* o = SceneObject::Create(name);
        auto* r = o->AddComponent<SkinnedMeshRenderer>();
        r->SetSharedMesh(Quad(name + "Mesh"));
        r->SetSharedMaterial(NewMaterial(name + "Mat", texSide));
        std::vector<engine::Transform*> bones;
        for (const auto& b : boneNames) {
            auto* bone = SceneObject::Create(b);
            // The bones hang directly under the part, so they are different objects from the
            // skeleton's bones even where the names match.
            bone->transform().SetParent(&o->transform());
            bones.push_back(&bone->transform());
        }
        // The order of boneNames becomes the renderer's bone order, and an empty list gives a part
        // with no bones.
        r->SetBones(bones);
        return r;
    }
    // A skeleton "Body" with a skinned renderer and the bones Hips > Spine (Spine inactive).
    SceneObject* Skeleton() {
        auto* body = SceneObject::Create("Body");
        body->AddComponent<SkinnedMeshRenderer>()->SetSharedMaterial(NewMaterial("BodyMat", 0));
        auto* hips = SceneObject::Create("Hips");
        hips->transform().SetParent(&body->transform());
        auto* spine = SceneObject::Create("Spine");
        spine->transform().SetParent(&hips->transform());
        // An inactive bone makes the combining test fail if the search for bones passes over
        // inactive objects.
        spine->SetActive(false);
        return body;
    }
    // Writes each bone as "name@parent", so a skeleton bone "Spine@Hips" can be told from a part's
    // own "Spine@Head". Every transform passed in must have a parent, because it is dereferenced
    // unchecked.
    static std::vector<std::string> Names(const std::vector<engine::Transform*>& ts) {
        std::vector<std::string> out;
        for (auto* t : ts) out.push_back(t->sceneObject().GetName() + "@" + t->parent()->sceneObject().GetName());
        return out;
    }
};

TEST_F(SceneTools, CombiningWithoutMergingKeepsEveryMaterialInOrderAndMatchesBonesByName) {
    SceneObject* body = Skeleton();
    auto* head = Part("Head", {"Spine", "Neck"});
    auto* legs = Part("Legs", {"Hips"});
    // Two submeshes to go with the two materials set on the next line. Both share the same four
    // vertices, which matters for the vertex count below.
    legs->sharedMesh()->SetSubMeshCount(2);
    legs->SetSharedMaterials({legs->sharedMaterial(), NewMaterial("LegsMat2", 8)});
    Framework::SkinnedMeshCombiner::CombineObject(body, {head, legs}, false);

    auto* r = body->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    std::vector<std::string> materials;
    for (auto* m : r->sharedMaterials()) materials.push_back(m->GetName());
    // The suffix shows that the combined renderer holds copies and not the parts' own materials.
    // The order is that of the parts, then of the materials within a part.
    EXPECT_EQ(materials, (std::vector<std::string>{"HeadMat (Instance)", "LegsMat (Instance)", "LegsMat2 (Instance)"}));
    EXPECT_EQ(Names(r->bones()), (std::vector<std::string>{"Spine@Hips", "Hips@Body"}))
        << "the skeleton's own bones, inactive ones too; Neck has no match";
    ASSERT_NE(r->sharedMesh(), nullptr);
    // Head has one submesh of 4 vertices. Legs has two, and each brings the whole 4-vertex mesh,
    // so the sum is 4 + 2 * 4 = 12.
    EXPECT_EQ(r->sharedMesh()->vertexCount(), 12) << "each piece brings all of its mesh's vertices";
    EXPECT_EQ(r->sharedMesh()->subMeshCount(), 3);
    EXPECT_EQ(body->GetComponents<SkinnedMeshRenderer>().size(), 1u) << "the old renderer went at once";
}

TEST_F(SceneTools, MergingBakesOneAtlasMaterialAndLeavesTheSourceMeshesAlone) {
    SceneObject* body = Skeleton();
    // Different sizes, 64 and 32, make the two atlas areas unequal, so swapped or unscaled
    // coordinates would show up.
    auto* a = Part("A", {"Hips"}, 64);
    auto* b = Part("B", {}, 32);
    Framework::SkinnedMeshCombiner::CombineObject(body, {a, b}, true);

    auto* r = body->GetComponent<SkinnedMeshRenderer>();
    ASSERT_EQ(r->sharedMaterials().size(), 1u);
    engine::Material* merged = r->sharedMaterial();
    EXPECT_EQ(merged->shaderName(), "Skin") << "the skeleton renderer's shader";
    auto atlas = merged->mainTexture().As<engine::Texture2D>();
    ASSERT_TRUE(atlas);
    // Packed side by side, the atlas shrinks to 128 x 64: A fills the left half, B a quarter right of it.
    EXPECT_EQ(atlas->width(), 128);
    EXPECT_EQ(atlas->height(), 64);
    // Entries 0 to 3 come from A and 4 to 7 from B. In the 128 x 64 atlas A's far corner lies at
    // 64/128 = 0.5 across and 64/64 = 1 up. B starts at 0.5 and ends at (64 + 32)/128 = 0.75
    // across and 32/64 = 0.5 up.
    const auto uv = r->sharedMesh()->uv();
    ASSERT_EQ(uv.size(), 8u);
    EXPECT_EQ(uv[2], (Vector2{0.5f, 1}));
    EXPECT_EQ(uv[4], (Vector2{0.5f, 0}));
    EXPECT_EQ(uv[6], (Vector2{0.75f, 0.5f}));
    EXPECT_EQ(a->sharedMesh()->uv()[2], (Vector2{1, 1})) << "sources keep their coordinates";
    EXPECT_EQ(r->sharedMesh()->subMeshCount(), 1);
}

TEST_F(SceneTools, MergingIsRefusedForPartsThatDoNotLineUpAndASkeletonWithoutRendererChangesNothing) {
    SceneObject* body = Skeleton();
    auto* old = body->GetComponent<SkinnedMeshRenderer>();
    auto* twoMaterials = Part("Two", {});
    // Two materials on a mesh that was not given a second submesh: the counts no longer match, and
    // this is what blocks merging.
    twoMaterials->SetSharedMaterials({twoMaterials->sharedMaterial(), NewMaterial("Extra", 8)});
    Framework::SkinnedMeshCombiner::CombineObject(body, {Part("Fine", {}), twoMaterials}, true);
    // One unsuitable part stops the whole call, "Fine" included. The same pointer as before shows
    // that the old renderer was neither removed nor replaced.
    EXPECT_EQ(body->GetComponent<SkinnedMeshRenderer>(), old);
    EXPECT_EQ(log->Count(engine::LogType::Error, "'Two' cannot be merged"), 1);

    auto* bare = SceneObject::Create("Bare");
    Framework::SkinnedMeshCombiner::CombineObject(bare, {Part("C", {})}, false);
    EXPECT_EQ(bare->GetComponent<SkinnedMeshRenderer>(), nullptr);
    // Nothing is checked afterwards; the call only has to return with a null skeleton and an empty
    // list.
    Framework::SkinnedMeshCombiner::CombineObject(nullptr, {}, true);
}

TEST_F(SceneTools, AWaterCameraSeesTheObjectFlippedAboutItsPivotAndOtherCamerasDoNot) {
    engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>()->SetDepth(0);
    auto* water = engine::SceneObject::Create("WaterReflection")->AddComponent<engine::Camera>();
    water->SetHideFlags(engine::HideFlags::HideAndDontSave);
    // The depths -1, 0 and 1 fix the order in which the cameras draw, and the expected list below
    // relies on it.
    water->SetDepth(-1);
    // This name also starts with "Water", so the test shows that the name alone does not make a
    // camera see the flipped object.
    auto* plain = engine::SceneObject::Create("WaterPlain")->AddComponent<engine::Camera>();  // no hide flags
    plain->SetDepth(1);

    auto* tree = SceneObject::Create("Tree");
    tree->AddComponent<engine::MeshRenderer>();
    tree->transform().SetPosition({0, 2, 0});
    tree->transform().SetLocalEulerAngles({30, 0, 0});
    auto* pivot = SceneObject::Create("FlipPivot");
    // Passing false keeps the local values instead of the world pose. With the tree at height 2
    // and tilted by 30 degrees, the pivot ends at height 2 - 2 * cos(30), about 0.27.
    pivot->transform().SetParent(&tree->transform(), false);
    pivot->transform().SetLocalPosition({0, -2, 0});
    const Vector3 pivotAt = pivot->transform().position();
    // Added only after the tree and pivot are in place, because the flipped pose depends on both.
    // Waking the component must leave the tree's own tilt at 30 degrees, as the next line checks.
    tree->AddComponent<WaterReflectionAdjuster>();
    EXPECT_NEAR(tree->transform().localEulerAngles().x, 30.0f, 1e-3) << "woken and restored";

    Frame();
    std::vector<std::string> draws;
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::Draw)) {
        const auto& r = e.properties["eulerAngles"];
        // Rounding to whole degrees keeps float noise out of the text. The reflected tilt of -30
        // degrees is logged as 360 - 30 = 330.
        draws.push_back(e.camera + " " + std::to_string(std::lround(r[0].get<float>())));
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"WaterReflection 330", "Main Camera 30", "WaterPlain 30"}));
    // Turned by -60 degrees about world X through the pivot: the pivot stays where it was.
    auto* adjuster = tree->GetComponent<WaterReflectionAdjuster>();
    // Applies the stored flipped pose by hand. If it only turned the tree without moving it, the
    // pivot would swing away, so comparing y and z checks the position part. A turn about X leaves
    // x unchanged.
    tree->transform().SetLocalPosition(adjuster->_localPositionFlipped);
    tree->transform().SetLocalRotation(adjuster->_localRotationFlipped);
    const Vector3 moved = pivot->transform().position();
    EXPECT_NEAR(moved.y, pivotAt.y, 1e-4);
    EXPECT_NEAR(moved.z, pivotAt.z, 1e-4);
}

class Snapshot : public SceneTools {
protected:
    void SetUp() override {
        SceneTools::SetUp();
        // The snapshot test expects a quarter of this size on each side: 800 / 4 = 200 by 400 / 4
        // = 100.
        engine::Screen::SetResolution(800, 400);
        bgCamera = SceneObject::Create("BgCamera")->AddComponent<engine::Camera>();
        // Switched off so that the camera draws nothing by itself during a frame. The single
        // render counted later is therefore the snapshot.
        bgCamera->SetEnabled(false);
        // One shader that should receive the snapshot and one that should not. The order matters,
        // since tests use index 0 for the first and 1 for the second.
        for (const char* shader : {"FX/Distort_BG_Snapshot_Add", "FX/Plain"}) {
            auto* o = SceneObject::Create(shader);
            auto* r = o->AddComponent<engine::MeshRenderer>();
            r->SetSharedMaterial(engine::AssetStore::Add(std::make_unique<engine::Material>(shader)).Get());
            renderers.emplace_back(r);
        }
    }
    Distort_BG_CameraRT_ForArtist* Add() {
        auto* host = SceneObject::Create("Distort");
        // The object stays inactive while the fields are filled in, so the component does not wake
        // or start before it has its camera and renderer list.
        host->SetActive(false);
        auto* d = host->AddComponent<Distort_BG_CameraRT_ForArtist>();
        d->NewBgCamera = engine::Ref<engine::Camera>(bgCamera);
        d->DistortObjects = renderers;
        host->SetActive(true);
        return d;
    }
    engine::Camera* bgCamera = nullptr;
    std::vector<engine::Ref<engine::Renderer>> renderers;
};

TEST_F(Snapshot, WithoutAMainCameraTheRoutineStops) {
    // BgCamera exists but does not carry the "MainCamera" tag, so it does not count as the main
    // camera here.
    auto* d = Add();
    Frames(3);
    EXPECT_EQ(d->snapshot(), nullptr);
    EXPECT_TRUE(renderers[0]->enabled()) << "nothing was hidden";
}

TEST_F(Snapshot, TheBackgroundIsTakenOnceWithTheMainCamerasSettingsAndHandedToMatchingShaders) {
    auto* mainObject = SceneObject::Create("Main");
    mainObject->SetTag("MainCamera");
    auto* main = mainObject->AddComponent<engine::Camera>();
    // Distinct values let each copied setting be recognised on the background camera below.
    main->SetOrthographic(true);
    main->SetOrthographicSize(7);
    main->SetFieldOfView(40);
    main->SetNearClipPlane(0.5f);
    main->SetFarClipPlane(80);
    main->SetRect({0.1f, 0, 0.8f, 1});
    auto* d = Add();

    Frame();  // Start: settings copied, renderers hidden; the snapshot waits for the end of the frame
    EXPECT_TRUE(bgCamera->orthographic());
    EXPECT_EQ(bgCamera->orthographicSize(), 7);
    EXPECT_EQ(bgCamera->fieldOfView(), 40);
    EXPECT_EQ(bgCamera->nearClipPlane(), 0.5f);
    EXPECT_EQ(bgCamera->farClipPlane(), 80);
    EXPECT_EQ(bgCamera->rect(), (engine::Rect{0.1f, 0, 0.8f, 1}));
    // Exactly one render by this camera is expected, and it must go into the snapshot texture and
    // not to the screen.
    int bgRenders = 0;
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::CameraBegin)) {
        if (e.camera == "BgCamera") {
            ++bgRenders;
            EXPECT_EQ(e.destination, "Bg_Snapshot");
        }
    }
    EXPECT_EQ(bgRenders, 1);
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::Draw)) {
        EXPECT_NE(e.camera, "BgCamera") << "the distortion renderers stay out of the snapshot: " << e.component;
    }
    // The reference does not keep the texture alive. It turns false once the texture is destroyed,
    // and the last check of this test depends on that.
    engine::Ref<engine::RenderTexture> shot(d->snapshot());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->depth(), 16);
    EXPECT_EQ(shot->width(), 200);
    EXPECT_EQ(shot->height(), 100);
    EXPECT_EQ(d->BgSize, (Vector2{200, 100}));
    EXPECT_FALSE(bgCamera->enabled());
    EXPECT_EQ(bgCamera->targetTexture(), nullptr);
    // Both renderers were hidden for the snapshot, whether or not their shader matches, and both
    // must be visible again afterwards.
    EXPECT_TRUE(renderers[0]->enabled() && renderers[1]->enabled());
    EXPECT_EQ(renderers[0]->material()->GetTexture("_GrabTexture_Snapshot").Get(), shot.Get());
    EXPECT_FALSE(renderers[1]->material()->GetTexture("_GrabTexture_Snapshot"));

    Frames(2);
    EXPECT_EQ(d->snapshot(), shot.Get()) << "taken once";
    engine::Object::Destroy(&d->sceneObject());
    // Destroy does not act at once, so a frame has to pass before the texture can be expected to
    // be gone.
    Frame();
    EXPECT_FALSE(shot) << "the snapshot goes with the component";
}

// One call of SetFog, given by mode to p2, followed by the complete fog state expected after it.
struct FogCase {
    const char* name;
    int mode;
    const char* color;
    float p1, p2;
    bool on;
    engine::FogMode fogMode;
    float start, end, density;
    Color color4;
};

TEST_F(SceneTools, FogFollowsTheModeAndAColourThatParses) {
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    // The colour text ends in hexadecimal 80, which is 128, so the alpha is 128/255 and not
    // exactly one half.
    const Color red{1, 0, 0, 128.0f / 255.0f};
    using M = engine::FogMode;
    // The rows run in order on shared settings, so a row's expectations include what earlier rows
    // left. Linear sets start and end but keeps density 0.03 from the first row. The bad colour
    // row changes mode and density to 0.5 but keeps white, because "#12" does not parse.
    // Reordering rows changes the expected values.
    const FogCase cases[] = {
        // Mode 0 only turns fog off: what the previous case set stays.
        {"exponential", 2, "#FF000080", 0.03f, 99, true, M::Exponential, 0, 300, 0.03f, red},
        {"off", 0, "#00FF00", 7, 8, false, M::Exponential, 0, 300, 0.03f, red},
        {"linear", 1, "white", 10, 50, true, M::Linear, 10, 50, 0.03f, Color::White()},
        {"bad colour", 3, "#12", 0.5f, 0, true, M::ExponentialSquared, 10, 50, 0.5f, Color::White()},
    };
    // Puts the global settings into a known state; the 0 and 300 expected in the first row are the
    // distances it leaves.
    engine::RenderSettings::Reset();
    EXPECT_EQ(engine::RenderSettings::fogColor(), grey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framework::FogSetter::SetFog(c.mode, c.color, c.p1, c.p2);
        EXPECT_EQ(engine::RenderSettings::fog(), c.on);
        EXPECT_EQ(engine::RenderSettings::fogMode(), c.fogMode);
        EXPECT_EQ(engine::RenderSettings::fogStartDistance(), c.start);
        EXPECT_EQ(engine::RenderSettings::fogEndDistance(), c.end);
        EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), c.density);
        EXPECT_EQ(engine::RenderSettings::fogColor(), c.color4);
    }
}

TEST_F(SceneTools, TheGeneratorLaysCopiesOnACylinderAndReportsBadInputsInOrder) {
    auto* host = SceneObject::Create("Gen");
    host->transform().SetPosition({10, 0, 0});
    auto* gen = host->AddComponent<Framework::SceneObjectGenerateor_ForArtist>();
    auto* stone = SceneObject::Create("Stone");
    stone->transform().SetLocalEulerAngles({0, 45, 0});

    // All three inputs are wrong at first, and one is repaired before each further call. Each call
    // reports only the first problem it meets, so three calls give three errors in the order
    // source object, side, clip.
    gen->side = 0;
    gen->clip = 0;
    EXPECT_FALSE(gen->judge());
    gen->toCopy = engine::Ref<SceneObject>(stone);
    EXPECT_FALSE(gen->judge());
    gen->side = 4;
    EXPECT_FALSE(gen->judge());
    std::vector<std::string> errors;
    for (const auto& e : log->Entries()) {
        if (e.type == engine::LogType::Error) errors.push_back(e.message);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"toCopy物理无效", "side边数不能小于1", "Clip不能小于1"}));
    EXPECT_EQ(host->transform().childCount(), 0);

    gen->clip = 2;
    gen->radius = 1;
    gen->height = 2;
    gen->Generate();
    ASSERT_EQ(host->transform().childCount(), 1);
    engine::Transform* box = host->transform().GetChild(0);
    EXPECT_EQ(box->sceneObject().GetName(), "New0");
    EXPECT_EQ(gen->GenCount, 1);
    ASSERT_EQ(box->childCount(), 8);
    // Four sides give steps of 360 / 4 = 90 degrees on a circle of radius 1. Two layers over
    // height 2 lie 2 / 2 = 1 apart. The positions are local to the new box, so the host's x of 10
    // does not appear.
    const Vector3 expected[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 1, 0}, {0, 1, 1}, {-1, 1, 0}, {0, 1, -1}};
    for (int k = 0; k < 8; ++k) {
        engine::Transform* c = box->GetChild(k);
        // The number in the name is the layer: the first four copies belong to layer 0 and the
        // next four to layer 1.
        EXPECT_EQ(c->sceneObject().GetName(), k < 4 ? "Stone0" : "Stone1");
        const Vector3 p = c->localPosition();
        EXPECT_NEAR(p.x, expected[k].x, 1e-6);
        EXPECT_NEAR(p.y, expected[k].y, 1e-6);
        EXPECT_NEAR(p.z, expected[k].z, 1e-6);
        EXPECT_NEAR(c->localEulerAngles().y, 45, 1e-3);
    }

    gen->Generate();
    EXPECT_EQ(host->transform().GetChild(1)->sceneObject().GetName(), "New1");
    gen->Modify();
    // No frame runs in between, so the old children must already be gone when Modify returns. The
    // counter starts again as well, hence "New0" and a count of 1.
    ASSERT_EQ(host->transform().childCount(), 1) << "Modify clears every child first";
    EXPECT_EQ(host->transform().GetChild(0)->sceneObject().GetName(), "New0");
    EXPECT_EQ(gen->GenCount, 1);
}

TEST_F(SceneTools, LightsScaleAndScaleBackDroppingMissingOnes) {
    auto* tool = SceneObject::Create("Lights")->AddComponent<Framework::LightTool_ForArtist>();
    auto* warm = SceneObject::Create("Warm")->AddComponent<engine::Light>();
    warm->SetIntensity(1.5f);
    warm->SetColor({1, 0.5f, 0.25f, 0.3f});
    auto* gone = SceneObject::Create("Gone")->AddComponent<engine::Light>();
    tool->lights = {engine::Ref<engine::Light>(warm), engine::Ref<engine::Light>(gone)};
    // Leaves an empty reference in the list, which Go has to drop. The logged number then counts
    // only the light that remains.
    engine::Object::DestroyImmediate(&gone->sceneObject());
    tool->IntensityPercent = tool->ColorHPercent = tool->ColorSPercent = tool->ColorVPercent = 0.5f;

    tool->Go();
    EXPECT_EQ(tool->lights.size(), 1u);
    // 1.5 * 0.5 = 0.75. The colour is scaled as hue, saturation and value: (1, 0.5, 0.25) has
    // value 1 and saturation 0.75, which become 0.5 and 0.375.
    EXPECT_FLOAT_EQ(warm->intensity(), 0.75f);
    EXPECT_EQ(warm->color().a, 1.0f) << "alpha becomes 1";
    EXPECT_EQ(log->Count(engine::LogType::Log, "对1个灯操作成功！"), 1);
    tool->Revert();
    EXPECT_FLOAT_EQ(warm->intensity(), 1.5f);
    // The colour went to hue, saturation and value and back twice, so it is compared with a
    // tolerance. Its original alpha of 0.3 is not restored.
    EXPECT_NEAR(warm->color().r, 1, 1e-5);
    EXPECT_NEAR(warm->color().g, 0.5f, 1e-5);
    EXPECT_NEAR(warm->color().b, 0.25f, 1e-5);
    EXPECT_EQ(log->Count(engine::LogType::Log, "还原了1个灯！"), 1);

    // Scaling by 0 wipes out the intensity, and no division can bring 1.5 back. Revert has to
    // leave the light at 0 and log a warning.
    tool->IntensityPercent = 0;
    tool->Go();
    EXPECT_EQ(warm->intensity(), 0);
    tool->Revert();
    EXPECT_EQ(warm->intensity(), 0) << "a factor of 0 cannot be undone";
    EXPECT_EQ(log->Count(engine::LogType::Warning, "factor of 0"), 1);
}

}  // namespace

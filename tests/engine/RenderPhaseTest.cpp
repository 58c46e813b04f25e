// The render phase of a frame-stepped player: cameras by depth, the will-render, render-object and
// image-effect hooks, nested renders, temporaries, blits and pixel reads, read back from the
// render log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/RenderLog.h"
#include "engine/RenderPhase.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ScreenBuffer.h"
#include "engine/SystemInfo.h"
#include "engine/Texture.h"

namespace {

using engine::Camera;
using engine::Graphics;
using engine::RenderLog;
using engine::RenderLogEntry;
using engine::RenderTexture;
using engine::RenderTextureFormat;
using Kind = engine::RenderLogEntry::Kind;

// Shared by all probes, so it holds the hook calls in the order they happened across objects and
// cameras. SetUp empties it, and tests clear it again between steps.
std::vector<std::string> trace;

// Gives "none" when no camera is rendering, so a hook called outside a render shows up in the
// trace instead of crashing.
std::string CurrentName() {
    Camera* c = Camera::current();
    return c != nullptr ? c->sceneObject().GetName() : "none";
}

// Takes the object hooks and writes what it saw into the trace.
class RenderProbe : public engine::Component {
    KIV_TYPE(RenderProbe, engine::Component, "Test.RenderProbe")
    unsigned hooks = kWillRenderObject | kRenderObject;
    // Optional extra step for a test. It runs after the probe has written its own line, so lines
    // from a nested render come after the outer one.
    std::function<void()> onRenderObject;
    // Reports which hooks the probe wants. Tests narrow the public mask to kRenderObject to keep
    // the "will" lines out of the trace.
    unsigned renderHooks() const override { return hooks; }
    void OnWillRenderObject() override { trace.push_back("will " + sceneObject().GetName() + " for " + CurrentName()); }
    void OnRenderObject() override {
        trace.push_back("object " + sceneObject().GetName() + " sees " + CurrentName());
        if (onRenderObject) onRenderObject();
    }
};

// An image effect that blits through its material with its pass.
class BlitEffect : public engine::Component {
    KIV_TYPE(BlitEffect, engine::Component, "Test.BlitEffect")
    engine::Material* material = nullptr;
    int pass = 0;
    // Asking for this hook alone puts the component into its camera's effect chain.
    unsigned renderHooks() const override { return kRenderImage; }
    void OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
        Graphics::Blit(source, destination, material, pass);
    }
};

// Fixture with a 64 x 32 screen and an empty trace for each test. The screen, its buffer and the
// asset store are static, so TearDown has to put them back by hand.
class RenderPhase : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        trace.clear();
        // The sizes expected below, such as the 64x32 temporaries and the half-screen pixel
        // rectangle, come from this resolution.
        engine::Screen::SetResolution(64, 32);
        engine::ScreenBuffer::Reset();
    }
    void TearDown() override {
        engine::ScreenBuffer::Reset();
        engine::Screen::SetResolution(1280, 720);
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
    // Each camera gets a scene object of its own, so the name given here is the one the log and
    // the trace show.
    Camera* NewCamera(const std::string& name, float depth = 0) {
        auto* camera = engine::SceneObject::Create(name)->AddComponent<Camera>();
        camera->SetDepth(depth);
        return camera;
    }
    // A visible object: a mesh renderer and a probe, on a layer.
    RenderProbe* NewDrawn(const std::string& name, int layer) {
        auto* o = engine::SceneObject::Create(name);
        o->SetLayer(layer);
        o->AddComponent<engine::MeshRenderer>();
        return o->AddComponent<RenderProbe>();
    }
    // The name is set because log entries identify a material by name, while the shader is the
    // same for all.
    engine::Ref<engine::Material> NewMaterial(const std::string& name) {
        auto m = engine::AssetStore::Add(std::make_unique<engine::Material>("Hidden/Test"));
        m->SetName(name);
        return m;
    }
    // The log lines of the kinds asked for, without the heading.
    static std::vector<std::string> LogLines(std::initializer_list<Kind> kinds) {
        // Walks the text and the entries in lock step, relying on one heading line followed by
        // exactly one line per entry in the same order. An entry whose text spanned two lines
        // would shift all the later ones.
        std::vector<std::string> out;
        std::istringstream text(RenderLog::Text());
        std::string line;
        std::getline(text, line);
        for (const auto& e : RenderLog::entries()) {
            // A line is read for each entry, wanted or not, or the two sequences would drift
            // apart.
            std::getline(text, line);
            if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) out.push_back(line);
        }
        return out;
    }
};

TEST_F(RenderPhase, CamerasRenderByDepthThenCreationAndTheHooksSeeTheCurrentCamera) {
    Camera* late = NewCamera("Late", 5);
    NewCamera("First", -1);
    NewCamera("SameDepthOlder", 5);  // created after Late: renders after it
    Camera* off = NewCamera("Off", -10);
    // With depth -10 it would come first if it were drawn, so its absence from the log shows that
    // disabled cameras are skipped.
    off->SetEnabled(false);
    NewDrawn("Box", 0)->hooks = RenderProbe::kRenderObject;
    Frame();
    EXPECT_EQ(LogLines({Kind::CameraBegin, Kind::CameraEnd}),
              (std::vector<std::string>{"camera-begin First -> screen", "camera-end First", "camera-begin Late -> screen",
                                        "camera-end Late", "camera-begin SameDepthOlder -> screen",
                                        "camera-end SameDepthOlder"}));
    EXPECT_EQ(trace, (std::vector<std::string>{"object Box sees First", "object Box sees Late", "object Box sees SameDepthOlder"}));
    EXPECT_EQ(Camera::current(), nullptr);
    // All three cameras draw to the screen, so the tag left there is that of the last one.
    EXPECT_EQ(engine::ScreenBuffer::contentTag(), "camera:SameDepthOlder");

    // The disabled camera was skipped, yet renders when asked, into its target.
    trace.clear();
    auto target = engine::AssetStore::Add(std::make_unique<RenderTexture>(16, 8, 24));
    target->SetName("Portrait");
    off->SetTargetTexture(target.Get());
    // An explicit Render works on a disabled camera, and the hooks see it as the current one.
    off->Render();
    EXPECT_EQ(trace, (std::vector<std::string>{"object Box sees Off"}));
    EXPECT_EQ(target->contentTag(), "camera:Off");
    EXPECT_EQ(LogLines({Kind::CameraEnd, Kind::Target}).back(), "target screen");  // the active target goes back
    // The default mask is -1, all 32 bits set, so every layer is drawn.
    EXPECT_EQ(late->cullingMask(), -1);
}

TEST_F(RenderPhase, WillRenderReachesOnlyObjectsWithAnEnabledRendererInTheMask) {
    NewDrawn("OnLayer0", 0);
    NewDrawn("OnLayer3", 3);
    NewDrawn("OnLayer31", 31);
    RenderProbe* hidden = NewDrawn("RendererOff", 3);
    // Turns off the renderer but not the probe, so the object loses the will-render call and keeps
    // the render-object call.
    hidden->sceneObject().GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    engine::SceneObject::Create("NoRenderer")->AddComponent<RenderProbe>();
    Camera* camera = NewCamera("Cam");
    struct Case {
        int mask;
        std::vector<std::string> reached;
    };
    // Bit n of the mask stands for layer n. Layer 31 is the sign bit, so it is shifted as unsigned
    // and then cast, giving a negative int that must still match.
    for (const Case& c : {Case{-1, {"OnLayer0", "OnLayer3", "OnLayer31"}}, Case{0, {}}, Case{1 << 3, {"OnLayer3"}},
                          Case{static_cast<int>(1u << 31), {"OnLayer31"}}}) {
        camera->SetCullingMask(c.mask);
        trace.clear();
        camera->Render();
        std::vector<std::string> reached;
        for (const auto& t : trace) {
            // Cuts the object's name out of the line: in "will OnLayer3 for Cam" the name starts
            // at 5 and " for " at 13, so 8 characters are taken.
            if (t.rfind("will ", 0) == 0) reached.push_back(t.substr(5, t.find(" for ") - 5));
        }
        EXPECT_EQ(reached, c.reached) << "mask " << c.mask;
        // The render-object hook reaches every active, enabled probe whatever the mask.
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& t) { return t.rfind("object ", 0) == 0; }), 5);
    }
}

TEST_F(RenderPhase, AnImageEffectChainPassesTheCameraImageThroughATemporaryIntoTheTarget) {
    Camera* camera = NewCamera("Cam");
    auto target = engine::AssetStore::Add(std::make_unique<RenderTexture>(64, 32, 24));
    target->SetName("Target");
    camera->SetTargetTexture(target.Get());
    // Effects run in the order they were added, so this one reads the camera's picture and the
    // second reads this one's output.
    auto* first = camera->sceneObject().AddComponent<BlitEffect>();
    auto mat = NewMaterial("Blur");
    first->material = mat.Get();
    first->pass = 0;
    auto* second = camera->sceneObject().AddComponent<BlitEffect>();
    second->material = mat.Get();
    second->pass = 1;
    Frame();
    // The camera draws into buffer 1, the first effect goes from 1 to 2, and the last writes
    // straight into the target. Each buffer is released as soon as the effect reading it is done,
    // so two are enough.
    EXPECT_EQ(LogLines({Kind::RenderImage, Kind::TemporaryGet, Kind::TemporaryRelease}),
              (std::vector<std::string>{
                  "temporary-get TempBuffer 1 64x32",
                  "temporary-get TempBuffer 2 64x32",
                  "render-image Cam: Cam/Test.BlitEffect TempBuffer 1 64x32 -> TempBuffer 2 64x32",
                  "temporary-release TempBuffer 1 64x32",
                  "render-image Cam: Cam/Test.BlitEffect TempBuffer 2 64x32 -> Target",
                  "temporary-release TempBuffer 2 64x32",
              }));
    // The tag is built from the inside out: the camera's picture, then pass 0, then pass 1. It
    // proves the order of the chain without comparing pixels.
    EXPECT_EQ(target->contentTag(), "pass 1 of pass 0 of camera:Cam");
    EXPECT_EQ(RenderTexture::liveTemporaryCount(), 0);
    EXPECT_EQ(log->Count(engine::LogType::Warning), 0);

    // Without a target the last effect writes the screen; with HDR output the camera's picture is
    // half-float, and a disabled effect drops out of the chain.
    camera->SetTargetTexture(nullptr);
    engine::RenderTestControl::SetHdrOutput(true);
    second->SetEnabled(false);
    camera->Render();
    const auto images = RenderLog::Of(Kind::RenderImage);
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.back().destination, "screen");
    EXPECT_EQ(engine::ScreenBuffer::contentTag(), "pass 0 of camera:Cam");
    RenderTexture* picture = nullptr;
    // The log keeps only the name of the source, so the texture itself is looked up in the store
    // to read its format.
    for (auto& t : engine::AssetStore::FindAll<RenderTexture>()) {
        if (t->GetName() == images.back().source) picture = t.Get();
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format(), RenderTextureFormat::ARGBHalf);
    // HDR output is still on, so it is the camera's own setting that brings back the 8-bit format.
    // The pooled buffer from the first frame matches again and keeps its name.
    camera->SetAllowHDR(false);
    camera->Render();
    EXPECT_EQ(RenderLog::Of(Kind::RenderImage).back().source, "TempBuffer 1 64x32");  // the 8-bit one again
}

TEST_F(RenderPhase, RendersNestFromHooksUpToTheBound) {
    Camera* outer = NewCamera("Outer");
    Camera* inner = NewCamera("Inner");
    // Disabled so that the frame does not render it by itself; its one render then comes from the
    // hook.
    inner->SetEnabled(false);
    auto* probe = NewDrawn("Box", 0);
    probe->hooks = RenderProbe::kRenderObject;
    probe->onRenderObject = [inner] {
        // Without this check the hook would start the inner camera again from within the inner
        // camera's own render.
        if (Camera::current() != inner) inner->Render();
    };
    Frame();
    // The nested render begins and ends inside the outer one, so the log pairs close in reverse
    // order.
    EXPECT_EQ(trace, (std::vector<std::string>{"object Box sees Outer", "object Box sees Inner"}));
    EXPECT_EQ(LogLines({Kind::CameraBegin, Kind::CameraEnd}),
              (std::vector<std::string>{"camera-begin Outer -> screen", "camera-begin Inner -> screen", "camera-end Inner",
                                        "camera-end Outer"}));

    // A hook that renders its own camera again and again stops at the bound with an error; the
    // renders unwind and the frame goes on.
    probe->onRenderObject = [outer] { outer->Render(); };
    // This hook has no guard, so each render starts another until the engine refuses.
    Frame();
    // Only renders that were allowed to begin are logged, so their number equals the bound. The
    // log holds just this frame, so the earlier renders do not count.
    EXPECT_EQ(RenderLog::Of(Kind::CameraBegin).size(), static_cast<std::size_t>(engine::detail::kMaxRenderNesting));
    // One exception is logged for the whole pile, not one for each level it unwinds through.
    EXPECT_EQ(log->Count(engine::LogType::Exception, "nest renders deeper than 8"), 1);
    EXPECT_EQ(Camera::current(), nullptr);
    probe->onRenderObject = nullptr;
    Frame();
    // A single normal render shows that the nesting depth was counted back down after the failure.
    EXPECT_EQ(RenderLog::Of(Kind::CameraBegin).size(), 1u);
}

TEST_F(RenderPhase, ACameraDestroyedByAHookEndsItsRenderAndGivesItsTemporariesBack) {
    Camera* camera = NewCamera("Doomed");
    // The effect would add a render-image line if the chain still ran after the camera was
    // destroyed.
    camera->sceneObject().AddComponent<BlitEffect>();
    auto* probe = NewDrawn("Box", 0);
    probe->hooks = RenderProbe::kRenderObject;
    // DestroyImmediate removes the camera at once, while its render is still on the stack. The
    // captured pointer is dead from then on, which is harmless only because the hook does not run
    // a second time.
    probe->onRenderObject = [camera] { engine::Object::DestroyImmediate(&camera->sceneObject()); };
    Frame();
    // The end line still carries the name, so begin and end stay paired, and no image effect runs
    // in between.
    EXPECT_EQ(LogLines({Kind::CameraBegin, Kind::RenderImage, Kind::CameraEnd}),
              (std::vector<std::string>{"camera-begin Doomed -> screen", "camera-end Doomed"}));
    // The buffers taken for the effect chain must go back even though their camera is gone.
    EXPECT_EQ(RenderTexture::liveTemporaryCount(), 0);
    EXPECT_EQ(Camera::current(), nullptr);
}

TEST_F(RenderPhase, TemporariesAreReusedCountedAndReportedWhenHeldPastTheFrame) {
    RenderTexture* a = RenderTexture::GetTemporary(32, 16, 0, RenderTextureFormat::ARGB32);
    ASSERT_NE(a, nullptr);
    // Watches the texture without relying on the raw pointer, which dangles once the pool drops
    // it. At the end the Ref reads as empty.
    engine::Ref<RenderTexture> aRef(a);
    EXPECT_TRUE(a->isTemporary());
    EXPECT_TRUE(a->IsCreated());
    RenderTexture* b = RenderTexture::GetTemporary(32, 16, 0, RenderTextureFormat::ARGB32);
    // The first is still held, so an equal request must not return the same texture.
    EXPECT_NE(a, b);
    EXPECT_EQ(RenderTexture::liveTemporaryCount(), 2);
    RenderTexture::ReleaseTemporary(a);
    // Size, depth and format all match the released texture, so it is handed out again. Depth
    // defaults to 0 and the default format resolves to ARGB32.
    EXPECT_EQ(RenderTexture::GetTemporary(32, 16), a);  // Default format is 8-bit ARGB: a match
    EXPECT_NE(RenderTexture::GetTemporary(32, 16, 24), a);  // another depth: a new one
    RenderTexture::ReleaseTemporary(a);
    // The second release is an error and must not lower the count again.
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(log->Count(engine::LogType::Error, "was already released"), 1);
    auto plain = engine::AssetStore::Add(std::make_unique<RenderTexture>(4, 4, 0));
    RenderTexture::ReleaseTemporary(plain.Get());
    EXPECT_EQ(log->Count(engine::LogType::Error, "is no temporary"), 1);
    // A zero size gives null and takes nothing from the pool.
    EXPECT_EQ(RenderTexture::GetTemporary(0, 16), nullptr);
    // Three were held after the request with depth 24. Releasing the first leaves two: b and the
    // deeper one.
    EXPECT_EQ(RenderTexture::liveTemporaryCount(), 2);

    // b and the deeper one are still held at the end of the frame: one leak line each, once.
    Frame();
    EXPECT_EQ(log->Count(engine::LogType::Warning, "is still held at the end of frame"), 2);
    EXPECT_EQ(RenderLog::Of(Kind::Leak).size(), 2u);
    // A second frame adds no warnings, because each held texture is reported only once.
    Frame();
    EXPECT_EQ(log->Count(engine::LogType::Warning, "is still held at the end of frame"), 2);
    // Idle pooled temporaries go after a while; held ones stay.
    Frames(RenderTexture::kTemporaryIdleFrames + 1);
    // The pool's count includes held textures, so the two leaked ones remain while the idle one is
    // destroyed.
    EXPECT_EQ(RenderTexture::pooledTemporaryCount(), 2);
    EXPECT_FALSE(aRef);
}

TEST_F(RenderPhase, RenderTextureDescriptorsAndStorage) {
    struct Case {
        engine::RenderTextureDescriptor asked;
        engine::RenderTextureDescriptor got;
    };
    using F = RenderTextureFormat;
    // Requests are adjusted to supported values: depth 32 becomes 24 and 1 becomes 16, while 3
    // samples become 2, 0 become 1 and 16 become 8. A width of 0 makes the height 0 as well.
    for (const Case& c : {Case{{8, 4, 16, F::ARGB32, 1}, {8, 4, 16, F::ARGB32, 1}},
                          Case{{8, 4, 32, F::Default, 3}, {8, 4, 24, F::ARGB32, 2}},
                          Case{{8, 4, 1, F::ARGBHalf, 0}, {8, 4, 16, F::ARGBHalf, 1}},
                          Case{{8, 4, 0, F::Depth, 16}, {8, 4, 0, F::Depth, 8}},
                          Case{{0, 4, 0, F::ARGB32, 1}, {0, 0, 0, F::ARGB32, 1}}}) {
        RenderTexture t(c.asked);
        EXPECT_EQ(t.descriptor(), c.got) << c.asked.width << "x" << c.asked.height << " depth " << c.asked.depthBufferBits;
        // Constructing a render texture only records its description; storage comes with Create or
        // the first use.
        EXPECT_FALSE(t.IsCreated());
    }
    RenderTexture t(4, 2, 0);
    t.SetFilterMode(engine::FilterMode::Point);
    EXPECT_EQ(t.filterMode(), engine::FilterMode::Point);
    EXPECT_TRUE(t.Create());
    EXPECT_TRUE(t.IsCreated());
    t.SetContentTag("camera:X");
    t.DiscardContents();
    t.DiscardContents();
    // Each discard counts, even when there is nothing left to discard, and the tag is cleared with
    // the contents.
    EXPECT_EQ(t.discardCount(), 2);
    EXPECT_EQ(t.contentTag(), "");
    t.Release();
    EXPECT_FALSE(t.IsCreated());
    // The const overload only looks and does not make storage. Without as_const the call would
    // pick the other overload and create the texture again.
    EXPECT_TRUE(std::as_const(t).pixels().empty());
    t.pixels();  // first use makes it again
    EXPECT_TRUE(t.IsCreated());
}

TEST_F(RenderPhase, CameraFieldsFromSceneDescriptionsAndCopies) {
    Camera* camera = NewCamera("Cam");
    struct Case {
        const char* field;
        const char* json;
        bool accepted;
    };
    // Each field checks its type and range. 4294967295 is the largest unsigned 32-bit mask and is
    // accepted, one more is refused; allowHDR takes a boolean but not 0, and a rect needs all four
    // numbers.
    for (const Case& c : {Case{"cullingMask", "4294967295", true}, Case{"cullingMask", "4294967296", false},
                          Case{"clearFlags", "2", true}, Case{"clearFlags", "5", false}, Case{"depth", "-1", true},
                          Case{"allowHDR", "false", true}, Case{"allowHDR", "0", false},
                          Case{"rect", "[0.5, 0, 0.5, 1]", true}, Case{"rect", "[0.5, 0]", false},
                          Case{"depthTextureMode", "1", true}}) {
        EXPECT_EQ(camera->SetField(c.field, nlohmann::json::parse(c.json)), c.accepted) << c.field << " " << c.json;
    }
    // All 32 bits set read as -1 in a signed int. The refused value that followed left the mask
    // alone.
    EXPECT_EQ(camera->cullingMask(), -1);  // the unsigned all-layers mask
    EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->pixelRect(), (engine::Rect{32, 0, 32, 32}));  // half of the 64 x 32 screen
    Camera* copy = NewCamera("Copy");
    copy->CopyFrom(*camera);
    // The depth of -1 was set through the field table above, while the copy started at 0.
    EXPECT_EQ(copy->depth(), -1);
    EXPECT_FALSE(copy->allowHDR());
    EXPECT_EQ(copy->rect(), (engine::Rect{0.5f, 0, 0.5f, 1}));
    EXPECT_EQ(copy->depthTextureMode(), engine::DepthTextureMode::Depth);
    // Only camera settings are copied; the scene object keeps its own name.
    EXPECT_EQ(copy->sceneObject().GetName(), "Copy");
}

TEST_F(RenderPhase, BlitsAndReadsAreLoggedWithTheMaterialAsItWasAtTheCall) {
    auto source = engine::AssetStore::Add(std::make_unique<RenderTexture>(8, 4, 0));
    source->SetName("Source");
    // Sets the tag by hand in place of a camera render, so the tags below can be traced back to a
    // known start.
    source->SetContentTag("camera:Main");
    source->pixels().Fill({1, 0, 0, 1});
    auto mat = NewMaterial("Bloom");
    mat->SetFloat("_Intensity", 0.8f);
    RenderTexture* half = RenderTexture::GetTemporary(4, 2);
    Graphics::Blit(source.Get(), half, mat.Get(), 3);
    // Changed after the first blit on purpose: its entry must still show 0.8, while the second
    // blit shows 0.1.
    mat->SetFloat("_Intensity", 0.1f);
    const engine::Vector2 taps[] = {{-1, -1}, {1, 1}};
    // A null destination means the screen. No pass is given here, so pass 0 is used, as the
    // screen's tag shows.
    Graphics::BlitMultiTap(half, nullptr, mat.Get(), taps);
    // Copies back without a material, overwriting the source's pixels and its tag, which becomes
    // the one half carried.
    Graphics::Blit(half, source.Get());

    const auto blits = RenderLog::Of(Kind::Blit);
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0].source, "Source");
    EXPECT_EQ(blits[0].destination, "TempBuffer 1 4x2");
    EXPECT_EQ(blits[0].material, "Bloom");
    EXPECT_EQ(blits[0].pass, 3);
    EXPECT_EQ(blits[0].properties["floats"]["_Intensity"], 0.8f);  // not the later 0.1
    // The blit binds its source as _MainTex, and the entry records that binding along with the
    // material's own values.
    EXPECT_EQ(blits[0].properties["textures"]["_MainTex"]["texture"], "Source");
    EXPECT_EQ(blits[1].properties["floats"]["_Intensity"], 0.1f);
    EXPECT_EQ(blits[1].offsets.size(), 2u);
    EXPECT_EQ(blits[1].destination, "screen");
    EXPECT_TRUE(blits[2].material.empty());
    EXPECT_EQ(half->contentTag(), "pass 3 of camera:Main");
    // The far corner of the 4 x 2 target is checked, so the whole image must have been carried
    // over from the red source.
    EXPECT_EQ(half->pixels().Get(3, 1), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(engine::ScreenBuffer::contentTag(), "pass 0 of pass 3 of camera:Main");
    EXPECT_EQ(source->contentTag(), "pass 3 of camera:Main");  // a plain copy keeps the tag
    EXPECT_EQ(RenderTexture::active(), source.Get());  // the last blit's destination

    // A pixel read takes the active target's tag and the rectangle.
    engine::Texture2D shot(4, 2, engine::TextureFormat::RGB24, true);
    // The last blit left Source active, so the target to read from has to be set explicitly.
    RenderTexture::SetActive(half);
    shot.ReadPixels({0, 0, 4, 2}, 0, 0);
    shot.Apply();
    EXPECT_EQ(shot.contentTag(), "pass 3 of camera:Main");
    EXPECT_EQ(shot.readRect(), (engine::Rect{0, 0, 4, 2}));
    EXPECT_EQ(shot.applyCount(), 1);
    // A 4 x 2 texture has three levels: 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(shot.mipmapCount(), 3);
    EXPECT_EQ(LogLines({Kind::Read}), (std::vector<std::string>{"read TempBuffer 1 4x2 (0, 0, 4, 2) into Texture2D 4x2 tag pass 3 of camera:Main"}));
    // Given back before the frame ends, or it would be reported as a leak.
    RenderTexture::ReleaseTemporary(half);

    // The log empties with the next frame.
    Frame();
    EXPECT_TRUE(RenderLog::Of(Kind::Blit).empty());
}

}  // namespace

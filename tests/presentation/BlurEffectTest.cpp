// Blurred popup backgrounds on a "UIROOT" tree with its five layers and a camera tagged
// "UICamera", frame by frame: when a background waits and when it shows, the one capture of the
// camera's BlurEffect read back from the render log, the sizes of the shared snapshot, the
// element's geometry and the shared tint material.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EngineTestSupport.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/RenderLog.h"
#include "engine/RenderTexture.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Shader.h"
#include "engine/SystemInfo.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "presentation/BlurEffect.h"
#include "presentation/BlurEffectRawImage.h"
#include "resources/ShaderCache.h"
#include "ui/widgets/HitShapes.h"

namespace {

using engine::RectTransform;
using engine::RenderLog;
using engine::SceneObject;
using engine::Vector2;
using Kind = engine::RenderLogEntry::Kind;
using Kiv::BlurEffect;
using Kiv::BlurEffectRawImage;

// Drives the blurred background through whole engine frames and judges it by the render log, the
// shared snapshot and the component state. A test sets the screen size if it needs another one,
// builds the layer tree with MakeRoot, adds popups through Popup and then steps frames; Layer
// finds nothing until MakeRoot has run. The camera's BlurEffect takes the snapshot,
// BlurEffect::result() shares it, and the raw images show it. The two tests that look at
// BlurEffect alone add it to a camera themselves and need no tree.
class BlurEffectTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RenderTestControl::Reset();
        engine::Screen::SetResolution(1280, 720);
        // Both shaders must be in the store before a test adds a component or looks one up, since
        // Shader::Find is given these same names.
        for (const char* name : {BlurEffectRawImage::kBlurShader, BlurEffectRawImage::kTintShader}) {
            engine::AssetStore::Add(std::make_unique<engine::Shader>(name, std::string("Shader \"") + name + "\" {}"));
        }
        cameraObject = SceneObject::Create("UICamera");
        cameraObject->SetTag("UICamera");
        camera = cameraObject->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        engine::RenderTestControl::Reset();
        // The shader cache outlives a test, so it is emptied here; the store that owns the shaders
        // goes last, after the base class has torn down.
        Framework::ShaderCache::ResetForTesting();
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }

    // The interface root with its canvas, a scaler of reference (1280, referenceHeight) and the
    // five layers stretched over it.
    void MakeRoot(float referenceHeight = 720) {
        root = SceneObject::Create("UIROOT");
        root->AddComponent<RectTransform>();
        root->AddComponent<engine::Canvas>();
        auto* scaler = root->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1280, referenceHeight});
        // The names come from the component's own list, so the tree has the layers the code under
        // test looks for. The vector is appended to and not cleared, so MakeRoot is meant to run
        // once in a test.
        for (const auto& name : BlurEffectRawImage::UIROOTOneChildsName) layers.push_back(Element(name, root));
        // One frame runs on the bare tree, so the scaler has been updated before a popup measures
        // the root.
        Frame();
    }
    // Anchors from (0, 0) to (1, 1) with zero offsets make the element exactly as large as its
    // parent. A later call under the same parent makes a later sibling, which lies above the
    // earlier ones; the tests build their stacking by call order alone.
    static SceneObject* Element(const std::string& name, SceneObject* parent) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetParent(&parent->transform(), false);
        auto* r = o->AddComponent<RectTransform>();
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetOffsetMin({0, 0});
        r->SetOffsetMax({0, 0});
        return o;
    }
    // Gives null for an unknown name or before MakeRoot. Callers dereference the result at once,
    // so a misspelt layer name crashes the test instead of failing an expectation.
    SceneObject* Layer(const std::string& name) const {
        for (SceneObject* l : layers) {
            if (l->GetName() == name) return l;
        }
        return nullptr;
    }
    // A background element and its popup window above it under the named layer.
    BlurEffectRawImage* Popup(const std::string& layer) {
        // The raw image is added before the effect that drives it, and the window after the
        // background, so that exactly one sibling lies above. That one sibling is the popup's own
        // window and does not hold the background back.
        SceneObject* bg = Element("bg", Layer(layer));
        bg->AddComponent<engine::RawImage>();
        auto* effect = bg->AddComponent<BlurEffectRawImage>();
        Element("window", Layer(layer));
        return effect;
    }
    // Every popup and notification goes.
    void ClearLayers() {
        // The loop ends because DestroyImmediate removes the child at once. A destroy put off to
        // the end of the frame would leave childCount unchanged and loop forever.
        for (SceneObject* l : layers) {
            while (l->transform().childCount() > 0) engine::Object::DestroyImmediate(&l->transform().GetChild(0)->sceneObject());
        }
    }
    // The null check matters: before any capture both the texture and result() could be null and
    // would compare equal.
    static bool Shown(const BlurEffectRawImage* effect) {
        const engine::RawImage* image = effect->rawImage();
        return image->enabled() && image->texture() != nullptr && image->texture() == BlurEffect::result();
    }
    // Counts the log entries of the BlurEffect on the object named "UICamera", so a camera of
    // another name is left out. The tests expect 1 in the frame of a capture and 0 in the next, so
    // the count must be read before another frame is stepped.
    static int Captures() {
        int n = 0;
        for (const auto& e : RenderLog::Of(Kind::RenderImage)) n += e.component == "UICamera/Kiv.BlurEffect" ? 1 : 0;
        return n;
    }

    SceneObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    SceneObject* root = nullptr;
    // Stays empty in tests that never call MakeRoot.
    std::vector<SceneObject*> layers;
};

TEST_F(BlurEffectTest, APopupWaitsForAVisibleNotificationAndShowsOnceItIsHidden) {
    MakeRoot();
    // Four separate ways for an element to stop counting as visible, each enough by itself. For
    // the scale, one zero axis is enough.
    const std::vector<std::pair<std::string, std::function<void(SceneObject&)>>> hides = {
        {"scale 0", [](SceneObject& o) { o.transform().SetLocalScale({0, 1, 1}); }},
        {"alpha 0", [](SceneObject& o) { o.AddComponent<engine::CanvasGroup>()->SetAlpha(0); }},
        {"inactive", [](SceneObject& o) { o.SetActive(false); }},
        {"off-screen", [](SceneObject& o) {
             // The notice is 1280 wide, so moved by 5000 it spans 5000 to 6280, wholly past the
             // right edge of the 1280 wide root.
             static_cast<RectTransform&>(o.transform()).SetAnchoredPosition({5000, 0});
         }},
    };
    for (const auto& [what, hide] : hides) {
        SCOPED_TRACE(what);
        SceneObject* notice = Element("notice", Layer("NOTIFY"));
        BlurEffectRawImage* effect = Popup("POPUP");
        // Several frames show that the wait lasts as long as the notice is visible and does not
        // run out.
        Frames(3);
        EXPECT_TRUE(effect->isWaiting());
        EXPECT_FALSE(effect->rawImage()->enabled());
        // The capture stays off during the wait, so waiting costs no blur passes.
        EXPECT_FALSE(effect->uiCameraBlurEffectComp()->enabled());
        EXPECT_EQ(Captures(), 0);

        hide(*notice);
        // A single frame must be enough both to notice the change and to have the snapshot on the
        // element.
        Frame();
        EXPECT_EQ(Captures(), 1) << "the snapshot is taken in the first frame after";
        EXPECT_TRUE(Shown(effect));
        EXPECT_FALSE(effect->uiCameraBlurEffectComp()->enabled()) << "one capture, then it disables itself";
        Frame();
        EXPECT_EQ(Captures(), 0);

        // The hidden notice goes too, so the next way of hiding starts with empty layers.
        ClearLayers();
    }
}

TEST_F(BlurEffectTest, WhatLiesAboveDecidesWhetherTheBackgroundWaits) {
    // The rule under test: a background waits if more than its own window lies above it in its
    // layer, or if a higher layer holds something visible. A lower layer does not count, and a
    // background in TOP ignores NOTIFYTOP.
    struct Case {
        std::string what;
        std::string layer;
        int extraSiblings;       // visible siblings above the element besides its own window
        std::string otherLayer;  // a layer holding one visible element, or none
        bool waits;
    };
    const std::vector<Case> cases = {
        {"alone", "POPUP", 0, "", false},
        {"a notification above", "POPUP", 0, "NOTIFY", true},
        {"a second sibling above", "POPUP", 1, "", true},
        {"a popup below", "NOTIFY", 0, "POPUP", false},
        {"TOP with a notification", "TOP", 0, "NOTIFYTOP", false},
        {"TOP with a second sibling", "TOP", 1, "", true},
    };
    MakeRoot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BlurEffectRawImage* effect = Popup(c.layer);
        // Made after the window and therefore above it. With one extra there are two siblings
        // above the background, one more than is allowed.
        for (int i = 0; i < c.extraSiblings; ++i) Element("other", Layer(c.layer));
        if (!c.otherLayer.empty()) Element("other", Layer(c.otherLayer));
        // Asked before any frame has run, so the answer must come from the tree as it stands; the
        // frames after it check that the display follows the same answer.
        EXPECT_EQ(effect->doYouSeeMe(), !c.waits);
        Frames(2);
        EXPECT_EQ(Shown(effect), !c.waits);
        ClearLayers();
    }
}

TEST_F(BlurEffectTest, TheCaptureDownsamplesBlursWithGrowingTapsAndSizesTheSharedSnapshot) {
    struct Case {
        std::string what;
        float spread;
        int per;
        int screenW, screenH;
        std::vector<float> taps;  // o of the first downsample, then i x spread + 0.5 per iteration
        int resultW, resultH;
        bool warns;
    };
    // The snapshot is the screen size divided by RTSizePer: 1280 / 4 = 320 and 720 / 4 = 180. A
    // divisor of 0 is taken as full size and logs one warning. The order of the cases matters,
    // because the second and third compare their snapshot with that of the case before.
    const std::vector<Case> cases = {
        {"own defaults", 0.6f, 4, 1280, 720, {1, 0.5f, 1.1f, 1.7f}, 320, 180, false},
        // Distances 0.5, 0.5 and 1.5.
        {"the raw image's spread", -1, 4, 1280, 720, {1, 0.5f, -0.5f, -1.5f}, 320, 180, false},
        {"RTSizePer never set", 0.6f, 0, 1280, 720, {1, 0.5f, 1.1f, 1.7f}, 1280, 720, true},
        {"another screen size", 0.6f, 4, 640, 360, {1, 0.5f, 1.1f, 1.7f}, 160, 90, false},
    };
    auto* blur = cameraObject->AddComponent<BlurEffect>();
    // Set before the first frame, because a BlurEffect without a shader disables itself when it
    // starts.
    blur->blurShader = engine::Shader::Find(BlurEffectRawImage::kBlurShader);
    // A counted reference, so the snapshot of one case stays alive for comparison in the next.
    engine::Ref<engine::Texture2D> previous;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Screen::SetResolution(c.screenW, c.screenH);
        blur->blurSpread = c.spread;
        blur->RTSizePer = c.per;
        // The effect switches itself off after a capture, so it is switched on again for each
        // case.
        blur->SetEnabled(true);
        // Messages of earlier cases are dropped, so the warning counted below belongs to this one.
        log->Clear();
        Frame();
        EXPECT_FALSE(blur->enabled());
        std::vector<engine::RenderLogEntry> taps;
        for (const auto& e : RenderLog::Of(Kind::Blit)) {
            // Plain copies carry no offsets. What remains is the first downsample and three blur
            // iterations, four blits in all.
            if (!e.offsets.empty()) taps.push_back(e);
        }
        // Stops the test on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(taps.size(), c.taps.size());
        // The leading space ties the match to the start of the width, so "1320x180" would not pass
        // for "320x180".
        const std::string size = " " + std::to_string(c.resultW) + "x" + std::to_string(c.resultH);
        for (std::size_t i = 0; i < taps.size(); ++i) {
            const float o = c.taps[i];
            // The four corners around the pixel in the order the log gives them. A negative o
            // swaps opposite corners but samples the same distances, as with -1.5 against 1.5.
            const std::vector<Vector2> expected = {{-o, -o}, {-o, o}, {o, o}, {o, -o}};
            ASSERT_EQ(taps[i].offsets.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(taps[i].offsets[k].x, expected[k].x) << i;
                EXPECT_FLOAT_EQ(taps[i].offsets[k].y, expected[k].y) << i;
            }
            // Even the first blit already writes at the reduced size, so no blur pass runs at full
            // resolution unless the divisor is 0.
            EXPECT_NE(taps[i].destination.find(size), std::string::npos) << taps[i].destination;
        }
        const engine::Texture2D* result = BlurEffect::result();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->width(), c.resultW);
        EXPECT_EQ(result->height(), c.resultH);
        EXPECT_EQ(result->format(), engine::TextureFormat::RGB24);
        // Read from the inside out: the camera's image went through pass 0 four times, once for
        // the downsample and once for each of the three iterations.
        EXPECT_EQ(result->contentTag(), "pass 0 of pass 0 of pass 0 of pass 0 of camera:UICamera");
        if (c.what == "the raw image's spread") {
            EXPECT_EQ(result, previous.Get()) << "a capture of the same size reuses the snapshot";
        }
        if (c.what == "RTSizePer never set") {
            // One of another size replaces it; the old one goes once nothing shows it.
            ASSERT_TRUE(previous);
            EXPECT_NE(result, previous.Get());
            // The test's own reference would keep the old snapshot in use, so it is dropped before
            // the unused assets are destroyed. One texture must then be left, the new snapshot.
            previous.Reset();
            engine::AssetStore::DestroyUnused();
            EXPECT_EQ(engine::AssetStore::FindAll<engine::Texture2D>().size(), 1u);
        }
        previous = engine::Ref<engine::Texture2D>(BlurEffect::result());
        EXPECT_EQ(log->Count(engine::LogType::Warning, "RTSizePer"), c.warns ? 1 : 0);
        // The temporary targets of the passes are all given back by the end of the frame, also in
        // the case that warns.
        EXPECT_EQ(engine::RenderTexture::liveTemporaryCount(), 0);
        // The image itself passes through to the screen once.
        EXPECT_EQ(RenderLog::Of(Kind::Blit).back().destination, "screen");
        Frame();
        EXPECT_EQ(Captures(), 0);
    }
}

TEST_F(BlurEffectTest, TheElementStretchesOverTheRootsExtraHeightAndSharesOneTintMaterial) {
    // Set before the root is built, so the scaler sees the taller screen. The width matches the
    // reference, so the scale is 1 and the root becomes 1280 by 800.
    engine::Screen::SetResolution(1280, 800);
    MakeRoot(720);
    // Moves the layer's left edge 10 inwards, so the element must reach back out by 10 to cover
    // the root.
    static_cast<RectTransform&>(Layer("POPUP")->transform()).SetOffsetMin({10, 0});
    BlurEffectRawImage* first = Popup("POPUP");
    EXPECT_FLOAT_EQ(first->screenH, 800);
    EXPECT_FLOAT_EQ(first->uiResolutionHeight, 720);

    SceneObject* blocker = first->sceneObject().transform().GetChild(0) != nullptr
                               ? &first->sceneObject().transform().GetChild(0)->sceneObject()
                               : nullptr;
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->GetName(), "_emptyRayCastImg");
    EXPECT_NE(blocker->GetComponent<EmptyRaycast>(), nullptr);
    const auto& b = static_cast<const RectTransform&>(blocker->transform());
    EXPECT_EQ(b.anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(b.anchorMax(), (Vector2{1, 1}));
    // The blocker reaches 150 past the element on each side, which makes it 300 wider and 300
    // higher than the element.
    EXPECT_EQ(b.offsetMin(), (Vector2{-150, -150}));
    EXPECT_EQ(b.offsetMax(), (Vector2{150, 150}));
    EXPECT_EQ(b.localScale(), (engine::Vector3{1, 1, 1}));

    Frames(2);
    ASSERT_TRUE(Shown(first));
    const auto& self = static_cast<const RectTransform&>(first->transform());
    // The extra height is 800 - 720 = 80, split into 40 above and 40 below. The left offset of -10
    // undoes the layer's own 10.
    EXPECT_FLOAT_EQ(self.offsetMax().y, 40);
    EXPECT_FLOAT_EQ(self.offsetMin().y, -40);
    EXPECT_FLOAT_EQ(self.offsetMin().x, -10);

    // Changed once the shared material exists. The material must keep 0.25, so neither this change
    // nor the second popup may write to it.
    first->TintAmt = 0.75f;
    BlurEffectRawImage* second = Popup("TOP");
    engine::Material* shared = BlurEffectRawImage::rawImgMaterial();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(first->rawImage()->material(), shared);
    EXPECT_EQ(second->rawImage()->material(), shared);
    EXPECT_EQ(shared->shaderName(), BlurEffectRawImage::kTintShader);
    EXPECT_FLOAT_EQ(shared->GetFloat("_TintAmt"), 0.25f) << "the settings of the raw image that made it";
    EXPECT_EQ(shared->GetColor("_Color"), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(cameraObject->GetComponents<BlurEffect>().size(), 1u) << "the camera's BlurEffect is added once";

    // Disabling empties the background; destroying it disables the camera's capture.
    first->SetEnabled(false);
    EXPECT_FALSE(first->rawImage()->enabled());
    EXPECT_EQ(first->rawImage()->texture(), nullptr);
    // Switched on by hand, so that the check below sees the destruction switch it off and not a
    // capture that was already off.
    second->uiCameraBlurEffectComp()->SetEnabled(true);
    // Destroys the component alone. The camera's effect is then read through the first popup,
    // which shares it.
    engine::Object::DestroyImmediate(second);
    EXPECT_FALSE(first->uiCameraBlurEffectComp()->enabled());
}

TEST_F(BlurEffectTest, WithoutTheRootEveryPopupIsTopmostAndWithoutTheCameraNothingStarts) {
    // No "UIROOT": the layers are unknown, so even two visible siblings above do not hold it.
    SceneObject* holder = SceneObject::Create("POPUP");
    // The parent carries a layer's name but has no root above it, so the name by itself must not
    // bring in the layer rules.
    holder->AddComponent<RectTransform>();
    SceneObject* bg = Element("bg", holder);
    bg->AddComponent<engine::RawImage>();
    auto* loose = bg->AddComponent<BlurEffectRawImage>();
    Element("window", holder);
    Element("other", holder);
    EXPECT_TRUE(loose->doYouSeeMe());
    Frames(2);
    EXPECT_TRUE(loose->rawImage()->enabled());
    EXPECT_EQ(loose->rawImage()->texture(), BlurEffect::result());

    // No camera tagged "UICamera": inert.
    engine::Object::DestroyImmediate(cameraObject);
    // Added after the camera is gone, so its lookup finds nothing. It must neither wait nor show,
    // although a snapshot from the first popup was already taken.
    SceneObject* other = Element("bg2", holder);
    other->AddComponent<engine::RawImage>();
    auto* inert = other->AddComponent<BlurEffectRawImage>();
    EXPECT_EQ(inert->uiCameraBlurEffectComp(), nullptr);
    EXPECT_FALSE(inert->isWaiting());
    Frames(2);
    EXPECT_FALSE(inert->rawImage()->enabled());
}

TEST_F(BlurEffectTest, ACameraThatCannotBlurDisablesItsBlurEffectAtStart) {
    struct Case {
        std::string what;
        bool imageEffects;
        bool shader;
        bool shaderSupported;
        bool staysEnabled;
    };
    // Image effects, a shader and support for that shader are all needed; each failing case takes
    // away one of them.
    const std::vector<Case> cases = {
        {"supported", true, true, true, true},
        {"no image effects", false, true, true, false},
        {"no shader", true, false, true, false},
        {"shader not supported", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the support settings of the case before, so that one refusal does not carry over.
        engine::RenderTestControl::Reset();
        engine::RenderTestControl::SetImageEffectsSupported(c.imageEffects);
        engine::RenderTestControl::SetShaderSupported(BlurEffectRawImage::kBlurShader, c.shaderSupported);
        SceneObject* holder = SceneObject::Create("Other camera");
        // The camera is switched off so that it renders nothing. A capture would also disable the
        // effect, and the supported case could not be told from the others.
        holder->AddComponent<engine::Camera>()->SetEnabled(false);
        auto* blur = holder->AddComponent<BlurEffect>();
        // Set before the frame in which the effect starts and checks its needs.
        if (c.shader) blur->blurShader = engine::Shader::Find(BlurEffectRawImage::kBlurShader);
        Frame();
        EXPECT_EQ(blur->enabled(), c.staysEnabled);
        engine::Object::DestroyImmediate(holder);
    }
}

}  // namespace

// The bloom effect on a 1280x720 camera, one frame per case, read back from the render log: its
// passes, buffer sizes and offsets, the HDR decision, forced settings, the support check and the
// self-only child camera with the main camera's culling mask.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/RenderLog.h"
#include "engine/RenderTexture.h"
#include "engine/SceneObject.h"
#include "engine/Shader.h"
#include "engine/Transform.h"
#include "engine/SystemInfo.h"
#include "presentation/Bloom.h"
#include "resources/ShaderCache.h"

namespace {

using engine::Camera;
using engine::RenderLog;
using engine::RenderLogEntry;
using engine::RenderTextureFormat;
using Kiv::Bloom;
using Kind = engine::RenderLogEntry::Kind;

// The bloom looks its shader up by this name, so SetUp has to store a shader under the same name
// first.
const std::string kShader = "Kiv/BloomTest";

// Renders frames with a bloom on one camera and judges the effect by what the render log holds
// afterwards. Blits that carry a material count as bloom passes, while a blit without one is a
// plain copy. Device limits are simulated through the static RenderTestControl, which is reset
// around each test. The expected pass counts rely on the log holding the latest frame alone.
class BloomTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RenderTestControl::Reset();
        engine::AssetStore::Add(std::make_unique<engine::Shader>(kShader, "Shader \"" + kShader + "\" {}"));
        camera = engine::SceneObject::Create("Main")->AddComponent<Camera>();
        // A mask that is neither empty nor full, so an exact restore can be told from a reset to
        // some default.
        camera->SetCullingMask(0b1011);
        bloom = camera->AddComponent<Bloom>();
        bloom->SetShader(&kShader);
    }
    void TearDown() override {
        engine::RenderTestControl::Reset();
        // The shader cache is static, so it is emptied before the store destroys the shader it may
        // have found.
        Framework::ShaderCache::ResetForTesting();
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
    // The blits through the bloom's material, in order.
    static std::vector<RenderLogEntry> Passes() {
        std::vector<RenderLogEntry> out;
        for (auto& e : RenderLog::Of(Kind::Blit)) {
            if (!e.material.empty()) out.push_back(e);
        }
        return out;
    }
    static std::vector<int> PassIndices() {
        std::vector<int> out;
        for (const auto& e : Passes()) out.push_back(e.pass);
        return out;
    }
    // The size check keeps the subtraction from wrapping around when `s` is shorter. Callers pass
    // a leading space, so " 128x72" cannot match a width that merely ends in 128.
    static bool EndsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    // Holds after a finished frame: each temporary buffer taken for the passes has been given
    // back.
    void ExpectNothingHeld() {
        EXPECT_EQ(engine::RenderTexture::liveTemporaryCount(), 0);
        EXPECT_TRUE(RenderLog::Of(Kind::Leak).empty());
    }
    Camera* camera = nullptr;
    Bloom* bloom = nullptr;
};

TEST_F(BloomTest, DefaultsRunEveryPassOnHalfSizeBuffersWithGrowingOffsets) {
    ASSERT_TRUE(bloom->TurnOn());
    Frame();
    // Pass 1 is the multi-tap maximum, 2 the first blur, 3 the threshold, 4 the offset blur (two
    // counts of two passes each) and 5 the final blend.
    EXPECT_EQ(PassIndices(), (std::vector<int>{1, 2, 3, 4, 4, 4, 4, 5}));
    const auto passes = Passes();
    // Stops before the last pass, because the blend goes to the full image and not to a half-size
    // buffer. Writing it as `i + 1 <` also copes with an empty list.
    for (std::size_t i = 0; i + 1 < passes.size(); ++i) {
        EXPECT_TRUE(EndsWith(passes[i].destination, " 640x360")) << i << ": " << passes[i].destination;
    }
    // Each count blurs vertically, then horizontally, and the second count spreads wider (3.125
    // against 2.5). The horizontal offset is scaled by height over width, 0.5625, so the blur
    // reaches equally far in pixels both ways.
    const float s0 = 2.5f / 512, s1 = 3.125f / 512, h = 720.0f / 1280.0f;
    const std::vector<std::vector<float>> offsets = {{0, s0}, {h * s0, 0}, {0, s1}, {h * s1, 0}};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // The offset blurs start at index 3, after the passes 1, 2 and 3.
        const auto& v = passes[3 + i].properties["vectors"]["_Offsets"];
        EXPECT_FLOAT_EQ(v[0].get<float>(), offsets[i][0]) << i;
        EXPECT_FLOAT_EQ(v[1].get<float>(), offsets[i][1]) << i;
    }
    const auto& threshold = passes[2].properties["vectors"]["_Threshhold"];
    EXPECT_FLOAT_EQ(threshold[0].get<float>(), 0.8f);
    EXPECT_FLOAT_EQ(passes.back().properties["floats"]["_Intensity"].get<float>(), 0.8f);
    // Self-only: the blend writes the child camera's image into the camera's own one.
    EXPECT_EQ(passes.back().destination.find("TempBuffer"), 0u);
    ExpectNothingHeld();
}

TEST_F(BloomTest, CountsAndScalesAreForcedIntoRangeAndWrittenBack) {
    struct Case {
        int count;
        float scale;
        int blurPasses;
        int keptCount;
        std::string size;
    };
    // A count of 0 becomes 1 and 25 becomes 10. A scale of 0.05 is raised to 0.1 (1280 * 0.1 =
    // 128) and 3 is lowered to 1, the full size.
    const std::vector<Case> cases = {
        {0, 0.05f, 2, 1, " 128x72"},
        {25, 3.0f, 20, 10, " 1280x720"},
    };
    bloom->SetOption(Bloom::MultiTapMax | Bloom::BloomSelfOnly, false);
    ASSERT_TRUE(bloom->TurnOn());
    for (const auto& c : cases) {
        // Changed while the effect is on; the next frame picks the values up without another
        // TurnOn.
        bloom->bloomBlurCount = c.count;
        bloom->blurDownSampleScale = c.scale;
        Frame();
        const auto passes = Passes();
        // Pass 2 and the threshold, then the offset blurs, then the blend: 2 + 2 + 1 = 5 for the
        // first case and 2 + 20 + 1 = 23 for the second.
        EXPECT_EQ(static_cast<int>(passes.size()), 2 + c.blurPasses + 1) << c.count;
        EXPECT_EQ(passes.front().pass, 2) << "without multi-tap max the first pass is the blur";
        EXPECT_TRUE(EndsWith(passes.front().destination, c.size)) << passes.front().destination;
        EXPECT_EQ(bloom->bloomBlurCount, c.keptCount);
        ExpectNothingHeld();
    }
}

TEST_F(BloomTest, HdrFollowsTheSourceTheCameraTheOptionAndTheDevice) {
    struct Case {
        int options;  // besides the non-HDR defaults
        bool halfSource;
        bool allowHDR;
        bool supported;
        bool hdr;
    };
    // HdrAuto asks for three things at once: a half-float source, a camera that allows HDR and a
    // device that supports the format. HdrOn alone needs just the device. With both set the
    // automatic rule wins, as the fifth row shows: its source is not half-float, so HDR stays off.
    const std::vector<Case> cases = {
        {Bloom::HdrAuto, true, true, true, true},
        {Bloom::HdrAuto, false, true, true, false},
        {Bloom::HdrAuto, true, false, true, false},
        {Bloom::HdrAuto, true, true, false, false},
        {Bloom::HdrAuto | Bloom::HdrOn, false, true, true, false},
        {Bloom::HdrOn, false, false, true, true},
        {Bloom::HdrOn, true, true, false, false},
        {Bloom::None, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " half " << c.halfSource << " allow "
                                        << c.allowHDR << " supported " << c.supported);
        bloom->TurnOff();
        bloom->SetEnabled(true);
        // The options are cleared first because SetOption changes just the bits it is given; bits
        // from the previous case would otherwise stay set.
        bloom->SetOption(Bloom::HdrAuto | Bloom::HdrOn | Bloom::BloomSelfOnly, false);
        bloom->SetOption(c.options, true);
        camera->SetAllowHDR(c.allowHDR);
        // A camera that does not allow HDR gets no half-float source either, whatever the case
        // says.
        engine::RenderTestControl::SetHdrOutput(c.halfSource && c.allowHDR);
        engine::RenderTestControl::SetFormatSupported(RenderTextureFormat::ARGBHalf, c.supported);
        ASSERT_TRUE(bloom->TurnOn());
        Frame();
        EXPECT_EQ(bloom->doHdr(), c.hdr);
        // The blend has a pass of its own for HDR, so the index confirms that the decision reached
        // the rendering.
        EXPECT_EQ(Passes().back().pass, c.hdr ? 6 : 5);
    }
}

TEST_F(BloomTest, SupportCheckFailuresShowInTheErrorCodeAndPassTheImageThrough) {
    struct Case {
        std::string what;
        std::function<void()> arrange;
        int error;
    };
    const std::vector<Case> cases = {
        {"no image effects", [] { engine::RenderTestControl::SetImageEffectsSupported(false); }, 1},
        {"no depth textures", [this] {
             // The missing depth format matters once the effect asks for a depth texture, so this
             // case needs both lines.
             engine::RenderTestControl::SetFormatSupported(RenderTextureFormat::Depth, false);
             bloom->SetOption(Bloom::CameraDepthTexture, true);
         }, 2},
        {"no shader", [this] { bloom->SetShader(nullptr); }, 3},
        {"shader not supported", [] { engine::RenderTestControl::SetShaderSupported(kShader, false); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case before the next is arranged: the device limits, the removed
        // shader, the depth option, and the disabling that a failed TurnOn leaves behind. Without
        // this, an earlier failure could decide the error code.
        engine::RenderTestControl::Reset();
        bloom->SetShader(&kShader);
        bloom->SetOption(Bloom::CameraDepthTexture, false);
        bloom->SetEnabled(true);
        c.arrange();
        EXPECT_FALSE(bloom->TurnOn());
        EXPECT_EQ(bloom->errorCode(), c.error);
        EXPECT_FALSE(bloom->isSupported());
        EXPECT_FALSE(bloom->isOn());
        EXPECT_FALSE(bloom->enabled()) << "switching off disables it";
        // Self-only is on by default and would empty the mask, so a failed TurnOn must leave it
        // untouched.
        EXPECT_EQ(camera->cullingMask(), 0b1011);
    }
    // Switched off but enabled: the image passes through as one plain copy.
    bloom->SetEnabled(true);
    Frame();
    EXPECT_TRUE(Passes().empty());
    // Without that copy the camera's image would be lost, since the effect sits between source and
    // destination.
    EXPECT_EQ(RenderLog::Of(Kind::Blit).size(), 1u);
}

TEST_F(BloomTest, TurningOnADisabledComponentEnablesItOnlyWithEnableWhenOn) {
    for (bool enableWhenOn : {true, false}) {
        SCOPED_TRACE(enableWhenOn);
        bloom->SetEnabled(false);
        bloom->SetOption(Bloom::EnableWhenOn, enableWhenOn);
        // True even if the component stays disabled: the request is accepted and remembered, while
        // `isRealOn` also needs the component to be enabled.
        EXPECT_TRUE(bloom->TurnOn());
        EXPECT_EQ(bloom->enabled(), enableWhenOn);
        EXPECT_EQ(bloom->isRealOn(), enableWhenOn);
        bloom->SetEnabled(true);
        EXPECT_TRUE(bloom->isRealOn()) << "enabling brings the requested effect on";
        // A request made while disabled waits for the enable, but disabling drops it. Enabling
        // again therefore needs a new TurnOn.
        bloom->SetEnabled(false);
        EXPECT_FALSE(bloom->isOn()) << "disabling switches it off for good";
        bloom->SetEnabled(true);
        EXPECT_FALSE(bloom->isRealOn());
    }
}

TEST_F(BloomTest, SelfOnlyMakesOneChildCameraAndRestoresTheMaskExactly) {
    ASSERT_TRUE(bloom->TurnOn());
    // The mask is emptied by TurnOn itself, before any frame is rendered.
    EXPECT_EQ(camera->cullingMask(), 0);
    // Two frames, so that a child camera created anew per frame would show up in the child count.
    Frame();
    Frame();
    ASSERT_NE(bloom->rtCamera(), nullptr);
    EXPECT_EQ(bloom->rtCamera()->sceneObject().GetName(), "RTCamera");
    EXPECT_EQ(camera->transform().childCount(), 1);
    // The child takes over the original mask, since the main camera no longer draws those layers.
    // It stays disabled so that it renders when the bloom asks for it and not a second time by
    // itself.
    EXPECT_EQ(bloom->rtCamera()->cullingMask(), 0b1011);
    EXPECT_FALSE(bloom->rtCamera()->enabled());
    EXPECT_EQ(RenderLog::Of(Kind::CameraBegin).size(), 2u) << "the main camera, then the child for the bloom";

    const std::vector<std::pair<std::string, std::function<void()>>> offs = {
        {"TurnOff", [this] { bloom->TurnOff(); }},
        {"Clear", [this] { bloom->Clear(); }},
        {"bloomSelfOnly cleared", [this] { bloom->SetOption(Bloom::BloomSelfOnly, false); }},
    };
    for (const auto& [what, off] : offs) {
        SCOPED_TRACE(what);
        bloom->SetEnabled(true);
        bloom->SetOption(Bloom::BloomSelfOnly, true);
        // In the first round the effect is already on and the mask already 0. Saving the mask
        // again at that point would lose 0b1011, and the restore below would fail.
        ASSERT_TRUE(bloom->TurnOn());
        EXPECT_EQ(camera->cullingMask(), 0);
        off();
        EXPECT_EQ(camera->cullingMask(), 0b1011);
    }
    // Switching self-only back on while on empties the mask again.
    bloom->SetOption(Bloom::BloomSelfOnly, true);
    EXPECT_EQ(camera->cullingMask(), 0);
}

}  // namespace

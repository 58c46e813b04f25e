// Snapshots on a frame-stepped player, the texture helpers and the shader cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ResTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/RenderTexture.h"
#include "engine/Screen.h"
#include "engine/ScreenBuffer.h"
#include "engine/Shader.h"
#include "resources/ShaderCache.h"
#include "resources/SnapshotTaker.h"
#include "resources/TextureUtil.h"

namespace {

using engine::Color;
using engine::Ref;
using engine::Texture2D;
using Framework::SnapshotTaker;
using Framework::TextureUtil;

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

void ExpectNear(Color got, Color want) {
    const float tol = 1.0f / 255.0f + 1e-4f;
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

Ref<Texture2D> Filled(int w, int h, Color c) {
    auto t = engine::AssetStore::Add(std::make_unique<Texture2D>(w, h));
    std::vector<Color> pixels(static_cast<std::size_t>(w * h), c);
    t->SetPixels(pixels);
    return t;
}

class Snapshots : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        engine::Screen::SetResolution(4, 3);
        engine::ScreenBuffer::Reset();
        taker = engine::SceneObject::Create("Start")->AddComponent<SnapshotTaker>();
    }
    void TearDown() override {
        engine::ScreenBuffer::Reset();
        engine::Screen::SetResolution(1280, 720);
        Framework::ShaderCache::ResetForTesting();
        ResourceTest::TearDown();
    }
    SnapshotTaker* taker = nullptr;
};

TEST_F(Snapshots, TheScreenIsCapturedAtTheEndOfTheFrame) {
    engine::ScreenBuffer::SetPixel(0, 0, kRed);
    engine::ScreenBuffer::SetPixel(3, 2, kGreen);
    std::vector<Texture2D*> got;
    taker->TakeSnapshot([&](Texture2D* t) { got.push_back(t); });
    EXPECT_TRUE(got.empty());
    Frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->width(), 4);
    EXPECT_EQ(got[0]->height(), 3);
    EXPECT_EQ(got[0]->format(), engine::TextureFormat::RGB24);
    EXPECT_EQ(got[0]->GetPixel(0, 0), kRed);
    EXPECT_EQ(got[0]->GetPixel(3, 2), kGreen);
    EXPECT_EQ(got[0]->GetPixel(1, 1), Color::Black());
    EXPECT_FALSE(taker->HasPendingCallback());
    Frames(2);
    EXPECT_EQ(got.size(), 1u);  // called once
}

TEST_F(Snapshots, TwoRequestsInOneFrameDeliverTheFirstTextureToTheLaterCallback) {
    std::vector<std::string> calls;
    std::vector<Texture2D*> textures;
    taker->TakeSnapshot([&](Texture2D*) { calls.push_back("first"); });
    engine::ScreenBuffer::SetPixel(0, 0, kBlue);  // both captures run after this
    taker->TakeSnapshot([&](Texture2D* t) {
        calls.push_back("second");
        textures.push_back(t);
    });
    Frame();
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    ASSERT_EQ(textures.size(), 1u);
    // The second capture's texture reached nobody, but it was made.
    EXPECT_EQ(engine::AssetStore::FindAll<Texture2D>().size(), 2u);
}

TEST_F(Snapshots, ACallbackThatAsksForTheNextSnapshotKeepsIt) {
    int calls = 0;
    std::function<void(Texture2D*)> again = [&](Texture2D*) {
        if (++calls == 1) taker->TakeSnapshot(again);
    };
    taker->TakeSnapshot(again);
    Frames(3);
    EXPECT_EQ(calls, 2);
}

TEST_F(Snapshots, ACameraCaptureReadsItsRectangleAndPutsTheCameraBack) {
    auto* camera = engine::SceneObject::Create("Cam")->AddComponent<engine::Camera>();
    camera->SetBackgroundColor(kGreen);
    // Disabled, so that the frame's render phase leaves the screen alone: only the capture renders it.
    camera->SetEnabled(false);
    Texture2D* got = nullptr;
    // Away from the origin: the whole rectangle is read from what the camera rendered.
    taker->CaptureCamera(camera, {1.5f, 2.0f, 3.9f, 2.0f}, [&](Texture2D* t) { got = t; });
    Frame();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->width(), 3);
    EXPECT_EQ(got->height(), 2);
    for (const Color& c : got->GetPixels()) EXPECT_EQ(c, kGreen);
    EXPECT_EQ(camera->targetTexture(), nullptr);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
    EXPECT_TRUE(engine::AssetStore::FindAll<engine::RenderTexture>().empty());
    EXPECT_EQ(engine::ScreenBuffer::GetPixel(0, 0), Color::Black());  // the screen was not drawn on
    EXPECT_EQ(log->Warnings(), 0);
    EXPECT_THROW(taker->CaptureCamera(nullptr, {0, 0, 1, 1}, [](Texture2D*) {}), std::invalid_argument);
}

TEST_F(Snapshots, DrawTextureBlendsTheOverlapOnly) {
    struct Case {
        int x, y;
        float alpha;
        std::vector<std::pair<int, int>> changed;  // target pixels the source reaches
    };
    // A 2 x 2 red source over a 3 x 3 blue target.
    const std::vector<Case> cases = {
        {0, 0, 1.0f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {2, 2, 0.5f, {{2, 2}}},          // sticks out to the right and the top
        {2, 0, 1.0f, {{2, 0}, {2, 1}}},  // to the right only
        {-1, -1, 0.5f, {{0, 0}}},        // left of and below the target: clipped the same way
        {-1, 1, 0.0f, {{0, 1}, {0, 2}}},
        {3, 3, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " alpha " << c.alpha);
        auto source = Filled(2, 2, {1, 0, 0, c.alpha});
        auto target = Filled(3, 3, {0, 0, 1, 0.25f});
        TextureUtil::DrawTexture(source.Get(), target.Get(), c.x, c.y);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                const bool reached = std::find(c.changed.begin(), c.changed.end(), std::pair{x, y}) != c.changed.end();
                // A reached pixel is blended and opaque (a transparent source keeps the colour).
                ExpectNear(target->GetPixel(x, y), reached ? Color{c.alpha, 0, 1 - c.alpha, 1} : Color{0, 0, 1, 0.25f});
            }
        }
    }
    EXPECT_THROW(TextureUtil::DrawTexture(nullptr, Filled(1, 1, kRed).Get(), 0, 0), std::invalid_argument);
}

TEST_F(Snapshots, ScaleTextureResamplesEvenToTheSameSize) {
    // Left black, right white: sampling at each pixel's lower-left corner mixes in the left
    // neighbour, so the same size is not a copy.
    auto source = engine::AssetStore::Add(std::make_unique<Texture2D>(2, 1, engine::TextureFormat::RGB24));
    source->SetPixel(1, 0, Color::White());
    Texture2D* same = TextureUtil::ScaleTexture(source.Get(), 2, 1);
    EXPECT_EQ(same->format(), engine::TextureFormat::RGB24);
    ExpectNear(same->GetPixel(0, 0), Color::Black());
    ExpectNear(same->GetPixel(1, 0), {0.5f, 0.5f, 0.5f, 1});
    Texture2D* wide = TextureUtil::ScaleTexture(source.Get(), 4, 2);
    EXPECT_EQ(wide->width(), 4);
    ExpectNear(wide->GetPixel(1, 0), Color::Black());
    ExpectNear(wide->GetPixel(2, 0), {0.5f, 0.5f, 0.5f, 1});
    ExpectNear(wide->GetPixel(3, 1), Color::White());
    EXPECT_THROW(TextureUtil::ScaleTexture(source.Get(), 0, 4), std::invalid_argument);
}

TEST_F(Snapshots, SaveTextureToPathWritesAJpegAndDestroysTheTexture) {
    const std::string path = (dir / "persistent/shots/share.jpg").string();
    Ref<Texture2D> shot = Filled(8, 4, kRed);
    TextureUtil::SaveTextureToPath(shot.Get(), path);
    EXPECT_FALSE(shot);  // the caller's texture is gone
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(restest::ReadBytes(path)));
    EXPECT_EQ(back.width(), 8);
    EXPECT_EQ(back.height(), 4);
    EXPECT_GT(back.GetPixel(4, 2).r, 0.9f);
    EXPECT_LT(back.GetPixel(4, 2).g, 0.1f);

    // A write that cannot succeed raises the error, leaves no file and still destroys the texture.
    restest::WriteText(dir / "persistent/blocker", "a file where a folder should be");
    const std::string bad = (dir / "persistent/blocker/share.jpg").string();
    Ref<Texture2D> other = Filled(2, 2, kBlue);
    EXPECT_ANY_THROW(TextureUtil::SaveTextureToPath(other.Get(), bad));
    EXPECT_FALSE(other);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(Snapshots, TheShaderCacheReplacesByNameAndFallsBackToTheEngine) {
    using Framework::ShaderCache;
    auto first = engine::AssetStore::Add(std::make_unique<engine::Shader>("Kiv/Glow", "a"));
    auto second = engine::AssetStore::Add(std::make_unique<engine::Shader>("Kiv/Glow", "b"));
    auto builtIn = engine::AssetStore::Add(std::make_unique<engine::Shader>("UI/Default", "c"));
    ShaderCache::AddShader(first.Get());
    ShaderCache::AddShader(nullptr);
    EXPECT_EQ(ShaderCache::Find("Kiv/Glow"), first.Get());
    ShaderCache::AddShader(second.Get());
    EXPECT_EQ(ShaderCache::Find("Kiv/Glow"), second.Get());
    EXPECT_EQ(ShaderCache::Find("UI/Default"), builtIn.Get());
    EXPECT_EQ(ShaderCache::Find("Kiv/Unknown"), nullptr);
}

}  // namespace

// Render targets, camera rendering and pixel reads: what a camera renders lands in its target
// (or the screen's frame buffer), and Texture2D::ReadPixels copies from the active one.
#include <gtest/gtest.h>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/RenderTexture.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ScreenBuffer.h"
#include "engine/Texture.h"

namespace {

using engine::Color;
using engine::RenderTexture;
using engine::ScreenBuffer;
using engine::Texture2D;

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

class RenderTargets : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetResolution(8, 6);
        ScreenBuffer::Reset();
    }
    void TearDown() override {
        RenderTexture::SetActive(nullptr);
        ScreenBuffer::Reset();
        engine::Screen::SetResolution(1280, 720);
        engine::AssetStore::DestroyAll();
        EngineTest::TearDown();
    }
    engine::Camera* NewCamera(Color background) {
        auto* camera = engine::SceneObject::Create("Cam")->AddComponent<engine::Camera>();
        camera->SetBackgroundColor(background);
        return camera;
    }
};

TEST_F(RenderTargets, ACameraFillsItsTargetOrItsPartOfTheScreen) {
    auto target = engine::AssetStore::Add(std::make_unique<RenderTexture>(4, 3, 16));
    EXPECT_EQ(target->depth(), 16);
    auto* camera = NewCamera(kRed);
    camera->SetTargetTexture(target.Get());
    EXPECT_EQ(camera->pixelWidth(), 4);  // the viewport follows the target
    camera->Render();
    EXPECT_EQ(target->pixels().Get(0, 0), kRed);
    EXPECT_EQ(target->pixels().Get(3, 2), kRed);
    EXPECT_EQ(ScreenBuffer::GetPixel(0, 0), Color::Black());  // the screen is untouched

    // Without a target it draws into its pixel rectangle of the screen only.
    camera->SetTargetTexture(nullptr);
    camera->SetPixelRect({2, 1, 3, 2});
    camera->Render();
    EXPECT_EQ(ScreenBuffer::GetPixel(2, 1), kRed);
    EXPECT_EQ(ScreenBuffer::GetPixel(4, 2), kRed);
    EXPECT_EQ(ScreenBuffer::GetPixel(5, 2), Color::Black());
    EXPECT_EQ(ScreenBuffer::GetPixel(1, 1), Color::Black());

    // A destroyed target reads as none: the camera renders to the screen again.
    camera->SetTargetTexture(target.Get());
    engine::Object::Destroy(target.Get());
    EXPECT_EQ(camera->targetTexture(), nullptr);
}

TEST_F(RenderTargets, ReadPixelsCopiesFromTheActiveTargetElseFromTheScreen) {
    ScreenBuffer::SetPixel(1, 1, kGreen);
    ScreenBuffer::SetPixel(2, 1, kBlue);
    Texture2D fromScreen(3, 2, engine::TextureFormat::RGB24);
    fromScreen.ReadPixels({1, 1, 2, 1}, 1, 0);
    EXPECT_EQ(fromScreen.GetPixel(1, 0), kGreen);
    EXPECT_EQ(fromScreen.GetPixel(2, 0), kBlue);
    EXPECT_EQ(fromScreen.GetPixel(0, 0), Color::Black());  // left as it was

    auto target = engine::AssetStore::Add(std::make_unique<RenderTexture>(2, 2, 0));
    target->pixels().Set(1, 1, kRed);
    RenderTexture::SetActive(target.Get());
    Texture2D fromTarget(2, 2);
    fromTarget.ReadPixels({0, 0, 2, 2}, 0, 0);
    EXPECT_EQ(fromTarget.GetPixel(1, 1), kRed);
    EXPECT_EQ(fromTarget.GetPixel(0, 0), Color::Black());
    EXPECT_EQ(log->Count(engine::LogType::Warning), 0);
}

TEST_F(RenderTargets, ReadPixelsReadsOnlyTheOverlapAndWritesOnlyInside) {
    auto target = engine::AssetStore::Add(std::make_unique<RenderTexture>(2, 2, 24));
    target->pixels().Fill(kRed);
    RenderTexture::SetActive(target.Get());
    Texture2D texture(3, 3);  // transparent black
    // The rectangle reaches one pixel beyond the target on the right and the top, and is placed
    // so that its last row and column would land beyond the texture.
    texture.ReadPixels({1, 1, 2, 2}, 2, 2);
    EXPECT_EQ(texture.GetPixel(2, 2), kRed);
    EXPECT_EQ(texture.GetPixel(1, 1), Color::Clear());
    EXPECT_EQ(log->Count(engine::LogType::Warning, "reaches outside the render target"), 1);
    // Negative corners and sizes, and a destroyed active target (the screen then) never fail.
    texture.ReadPixels({-5, -5, 3, 3}, -1, -1);
    texture.ReadPixels({0, 0, -2, 4}, 0, 0);
    engine::Object::Destroy(target.Get());
    EXPECT_EQ(RenderTexture::active(), nullptr);
    texture.ReadPixels({0, 0, 1, 1}, 0, 0);
    EXPECT_EQ(texture.GetPixel(0, 0), Color::Black());  // the screen's clear colour
}

}  // namespace

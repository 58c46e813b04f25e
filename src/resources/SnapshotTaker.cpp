/*
 * Captures the screen or one camera's view into a new texture and hands it to a native callback, a
 * script function, or both. The public calls store the callback in a member slot and start a
 * routine that waits for the end of the frame, reads the pixels and passes the texture to
 * Callback. There is one slot for each kind of callback, so a new request replaces a callback of
 * its kind that is still waiting.
 */
#include "resources/SnapshotTaker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/CLogger.h"
#include "engine/AssetStore.h"
#include "engine/RenderTexture.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "lunex/Stack.h"

namespace Framework {

namespace {

// Whole pixels of a rectangle coordinate; anything not finite counts as 0.
int Whole(float v) {
    if (!std::isfinite(v)) return 0;
    // Converting a float beyond the range of int is undefined, so the value is limited first. The
    // fraction is cut off: 99.9 gives 99.
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// The asset store takes ownership of the texture; callers and callbacks get a plain pointer.
engine::Texture2D* NewSnapshotTexture(int width, int height) {
    auto texture = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGB24);
    texture->SetName("Snapshot");
    return engine::AssetStore::Add(std::move(texture)).Get();
}

}  // namespace

void SnapshotTaker::TakeSnapshot(ShotCallback shotCallback) {
    _shotCallback = std::move(shotCallback);
    StartScreenCapture();
}

void SnapshotTaker::TakeSnapshot(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) {
    _luaHandler = std::move(luaHandler);
    _luaHandlerTarget = std::move(luaHandlerTarget);
    StartScreenCapture();
}

void SnapshotTaker::CaptureCamera(engine::Camera* camera, engine::Rect rect, lunex::LuaFunctionPtr luaHandler,
                                  lunex::LuaTablePtr luaHandlerTarget) {
    // Checked before the slots are written, so a rejected call leaves a waiting callback in place.
    if (camera == nullptr) throw std::invalid_argument("SnapshotTaker.CaptureCamera: the camera is null");
    _luaHandler = std::move(luaHandler);
    _luaHandlerTarget = std::move(luaHandlerTarget);
    StartCameraCapture(camera, rect);
}

void SnapshotTaker::CaptureCamera(engine::Camera* camera, engine::Rect rect, ShotCallback shotCallback) {
    if (camera == nullptr) throw std::invalid_argument("SnapshotTaker.CaptureCamera: the camera is null");
    _shotCallback = std::move(shotCallback);
    StartCameraCapture(camera, rect);
}

void SnapshotTaker::StartScreenCapture() {
    // Captured by value in a mutable lambda, the flag survives between the routine's steps: the
    // first step sets it and waits, the second captures and ends.
    bool waited = false;
    StartRoutine([this, waited]() mutable {
        if (!waited) {
            waited = true;
            return engine::Wait::EndOfFrame();  // after everything of the frame was drawn
        }
        const int width = engine::Screen::width(), height = engine::Screen::height();
        engine::Texture2D* texture = NewSnapshotTexture(width, height);
        // With no active render texture, ReadPixels reads from the screen.
        engine::RenderTexture::SetActive(nullptr);
        texture->ReadPixels({0, 0, static_cast<float>(width), static_cast<float>(height)}, 0, 0);
        texture->Apply();
        Callback(texture);
        return engine::Wait::Done();
    });
}

void SnapshotTaker::StartCameraCapture(engine::Camera* camera, engine::Rect rect) {
    bool waited = false;
    // The camera may be destroyed during the wait; the reference then yields null, where a raw
    // pointer would dangle.
    engine::Ref<engine::Camera> cameraRef(camera);
    StartRoutine([this, waited, cameraRef, rect]() mutable {
        if (!waited) {
            waited = true;
            return engine::Wait::EndOfFrame();
        }
        const int width = Whole(rect.width), height = Whole(rect.height);
        // The target holds the whole rectangle, so a rectangle that does not start at the origin
        // is read from inside it rather than partly from beyond its edge; for one at the origin it
        // is exactly the rectangle's size.
        const int x = Whole(rect.x), y = Whole(rect.y);
        // x=100 with width 200 needs a target 300 wide, while x=-50 adds nothing and gives 200.
        const int targetWidth = static_cast<int>(std::min<long long>(static_cast<long long>(std::max(x, 0)) + width, INT32_MAX));
        const int targetHeight = static_cast<int>(std::min<long long>(static_cast<long long>(std::max(y, 0)) + height, INT32_MAX));
        engine::Ref<engine::RenderTexture> target =
            engine::AssetStore::Add(std::make_unique<engine::RenderTexture>(targetWidth, targetHeight, 16));
        engine::Camera* cam = cameraRef.Get();
        // Without a camera the render is skipped, but the steps below still run and the callback
        // is still called.
        if (cam != nullptr) {
            cam->SetTargetTexture(target.Get());
            cam->Render();
        }
        // ReadPixels takes its pixels from the active target, so this must come before the read.
        engine::RenderTexture::SetActive(target.Get());
        engine::Texture2D* texture = NewSnapshotTexture(width, height);
        texture->ReadPixels(rect, 0, 0);
        texture->Apply();
        engine::Object::Destroy(target.Get());
        // Lets the camera draw to its normal output again; otherwise it would keep referring to
        // the discarded target.
        if (cam != nullptr && !cam->IsDestroyed()) cam->SetTargetTexture(nullptr);
        engine::RenderTexture::SetActive(nullptr);
        Callback(texture);
        return engine::Wait::Done();
    });
}

void SnapshotTaker::Callback(engine::Texture2D* texture) {
    // The slots are emptied before anyone is called, so a callback that asks for the next capture
    // keeps the callback it gives.
    ShotCallback shot = std::move(_shotCallback);
    lunex::LuaFunctionPtr fn = std::move(_luaHandler);
    lunex::LuaTablePtr target = std::move(_luaHandlerTarget);
    _shotCallback = nullptr;
    _luaHandler = nullptr;
    _luaHandlerTarget = nullptr;
    // Both kinds of callback may be waiting; the native one goes first, and an exception from it
    // is logged so that the script function still gets its call.
    if (shot) {
        try {
            shot(texture);
        } catch (const std::exception& e) {
            CLogger::LogError(std::string("SnapshotTaker: the snapshot callback failed: ") + e.what());
        }
    }
    if (fn) {
        try {
            // A target table is passed as the first argument, matching a Lua method that expects
            // self; without one the texture is the only argument.
            if (target) {
                fn->Invoke<void>(target, texture);
            } else {
                fn->Invoke<void>(texture);
            }
        } catch (const std::exception& e) {
            CLogger::LogError(std::string("SnapshotTaker: the script snapshot callback failed: ") + e.what());
        }
    }
}

}  // namespace Framework

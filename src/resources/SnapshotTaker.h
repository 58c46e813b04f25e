// Screen and camera captures into new textures, delivered at the end of the frame in which they
// were asked for. There is one pending callback of each kind (a framework callback, a script
// function with its optional table), shared by every request: a request replaces what was pending,
// and the first capture that finishes hands its texture to whatever is pending then and empties
// the slots. The textures are new engine assets; the receiver owns them (TextureUtil's
// SaveTextureToPath destroys the one it saves). Main thread only.
#pragma once

#include <functional>

#include "core/Singleton.h"
#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"

namespace Framework {

class SnapshotTaker : public SingletonScenelet<SnapshotTaker> {
    KIV_TYPE(SnapshotTaker, SingletonScenelet<SnapshotTaker>, "Framework.SnapshotTaker")

    using ShotCallback = std::function<void(engine::Texture2D*)>;

    // The whole screen (its frame buffer), 24-bit RGB.
    void TakeSnapshot(ShotCallback shotCallback);
    void TakeSnapshot(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);
    // The rectangle (x, y, width, height in pixels) of what the camera renders. A null camera is
    // refused with std::invalid_argument.
    void CaptureCamera(engine::Camera* camera, engine::Rect rect, lunex::LuaFunctionPtr luaHandler,
                       lunex::LuaTablePtr luaHandlerTarget);
    void CaptureCamera(engine::Camera* camera, engine::Rect rect, ShotCallback shotCallback);

    bool HasPendingCallback() const { return static_cast<bool>(_shotCallback) || _luaHandler != nullptr; }

private:
    void StartScreenCapture();
    void StartCameraCapture(engine::Camera* camera, engine::Rect rect);
    // Hands the texture to the pending callbacks, framework first, and empties the slots.
    void Callback(engine::Texture2D* texture);

    ShotCallback _shotCallback;
    lunex::LuaFunctionPtr _luaHandler;
    lunex::LuaTablePtr _luaHandlerTarget;
};

}  // namespace Framework

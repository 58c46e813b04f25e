// The root of a user-interface tree and how it is drawn: over the screen (overlay), in front of
// a camera, or in the world. Rendering is data: nothing is drawn. Main thread only.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
    KIV_TYPE(Canvas, Component, "Engine.Canvas")
    KIV_COPYABLE(Canvas)

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    // The camera of a camera-space or world-space canvas; none for an overlay.
    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* camera) { worldCamera_ = Ref<Camera>(camera); }

    // "renderMode" (0, 1 or 2); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const Canvas& source) {
        renderMode_ = source.renderMode_;
        worldCamera_ = source.worldCamera_;
    }

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
};

}  // namespace engine

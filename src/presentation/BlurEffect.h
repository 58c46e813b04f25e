// The interface camera's one-frame snapshot for blurred popup backgrounds: for the one rendered
// frame it is enabled, the camera image is downsampled by RTSizePer, blurred by a few four-tap
// passes whose taps spread further each iteration, read into a texture that every popup shares
// (`result`), passed on unchanged, and the component disables itself. One blur material serves
// every instance. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

namespace Kiv {

class BlurEffect : public engine::Component {
    KIV_TYPE(BlurEffect, engine::Component, "Kiv.BlurEffect")

    // The shared snapshot: made by the first capture at its size and replaced when a capture has
    // another size; null before any capture.
    static engine::Texture2D* result();
    // The shared blur material, made on first use from this instance's blurShader (null while
    // there is neither).
    engine::Material* material();

    // The tap distance of blur iteration i.
    float TapDistance(int i) const { return static_cast<float>(i) * blurSpread + 0.5f; }

    // Image effects, a blur shader and a material shader the device runs.
    bool CanBlur();

    unsigned renderHooks() const override { return kRenderImage; }
    // Without image effects, a shader or a supported material shader it disables itself.
    void Start() override;
    void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;

    int iterations = 3;
    float blurSpread = 0.6f;
    engine::Ref<engine::Shader> blurShader;
    // Divisor of the camera image size; a value below 1 is taken as 1 (with a warning) when a
    // capture runs.
    int RTSizePer = 0;
};

}  // namespace Kiv

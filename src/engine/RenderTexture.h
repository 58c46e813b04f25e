// Render targets: a texture that cameras render into, with a depth buffer of 0, 16 or 24 bits
// (kept as a number; nothing is drawn) and colour pixels in a PixelBuffer. One render target is the
// active one, which pixel reads come from; with none active they come from the screen's frame
// buffer. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/PixelBuffer.h"
#include "engine/Texture.h"

namespace engine {

class RenderTexture : public Texture {
    KIV_TYPE(RenderTexture, Texture, "Engine.RenderTexture")

    // Opaque black pixels. A size outside 1..Texture2D::kMaxSize gives an empty 0 x 0 target and an
    // error line; a depth other than 0, 16 or 24 is taken as the next one up (32 and more as 24).
    RenderTexture(int width, int height, int depth);

    int depth() const { return depth_; }
    const PixelBuffer& pixels() const { return pixels_; }
    PixelBuffer& pixels() { return pixels_; }

    // The active target, or null (the screen). A destroyed target reads as null.
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

private:
    int depth_ = 0;
    PixelBuffer pixels_;
};

}  // namespace engine

// Blits: copies of one texture into a render target (or the screen), plain or through a material's
// shader pass. Rendering is data: the destination takes the source's pixels (scaled to its size,
// nearest texel) and a content tag, the source's tag for a plain copy and "pass <n> of <tag>"
// through a material (pass -1: every pass); the destination becomes the active target; and each
// call goes into the render log with the material's properties as they were at the call. A blit
// through a material first sets the material's "_MainTex" to the source, as shaders read it.
// Main thread only.
#pragma once

#include <span>

#include "engine/Math.h"

namespace engine {

class Material;
class RenderTexture;
class Texture;

class Graphics {
public:
    Graphics() = delete;

    // A null source reads as an empty image; a null destination is the screen.
    static void Blit(Texture* source, RenderTexture* destination);
    static void Blit(Texture* source, RenderTexture* destination, Material* material, int pass = -1);
    // One pass reading the source at the given texel offsets.
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material,
                             std::span<const Vector2> offsets);
};

}  // namespace engine

// Texture helpers for small pictures (icons, share pictures), pixel by pixel on the processor:
// save as a JPEG file, scale, and draw one texture over another with alpha blending.
#pragma once

#include <string>

#include "engine/Texture.h"
#include "engine/Type.h"

namespace Framework {

class TextureUtil : public engine::Typed {
    KIV_TYPE(TextureUtil, engine::Typed, "Framework.TextureUtil")

    // Encodes the texture as JPEG (the engine's default quality) and writes it as the whole file
    // `savePath` (created or replaced; a failed write leaves no partial file). The texture is
    // destroyed either way. A null texture, one that does not encode or a failed write raises an
    // error to the caller.
    static void SaveTextureToPath(engine::Texture2D* tex2D, const std::string& savePath);
    // A new texture of that size in the source's format, without mipmaps: each pixel samples the
    // source bilinearly at its lower-left corner (x / width, y / height). A null source or a size
    // outside 1..Texture2D::kMaxSize raises std::invalid_argument.
    static engine::Texture2D* ScaleTexture(engine::Texture2D* source, int targetWidth, int targetHeight);
    // Blends `source` into `target` with its lower-left pixel at (startPosX, startPosY): colour =
    // source x alpha + target x (1 - alpha), alpha 1. Source pixels that land outside the target
    // (beyond either edge, or left of or below it) are skipped. Null textures raise
    // std::invalid_argument.
    static void DrawTexture(engine::Texture2D* source, engine::Texture2D* target, int startPosX, int startPosY);
};

}  // namespace Framework

// The first frame of a GIF file, for pictures fetched by URL.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/Object.h"
#include "engine/Texture.h"

namespace Framework {

class GifDecoder {
public:
    GifDecoder() = delete;

    // The first frame drawn on the file's logical screen (transparent where the frame does not
    // cover it or uses its transparent colour) as a texture owned by the asset store; none, with
    // `error` set, for anything that is no readable GIF or is larger than the decoded-picture
    // budget (Texture2D::kMaxDecodedPixels). Later frames are not decoded.
    static engine::Ref<engine::Texture2D> FirstFrame(std::span<const std::uint8_t> file, std::string* error = nullptr);
};

}  // namespace Framework

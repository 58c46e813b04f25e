// The first image of a GIF as a texture of the logical screen's size ("GIFDecoder Tex"): rows stored
// bottom-up, transparent pixels and pixels the image does not cover left fully transparent, the
// background colour not painted. One shared decoder; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Object.h"
#include "engine/Texture.h"

namespace com::quorrel::tessaly {

class GIFDecoder {
public:
    static constexpr int STATUS_OK = 0;
    static constexpr int STATUS_FORMAT_ERROR = 1;
    static constexpr int STATUS_OPEN_ERROR = 2;
    static constexpr int MaxStackSize = 4096;

    static GIFDecoder& Instance();

    // The texture when the data decode; none (and a status other than STATUS_OK) for no data,
    // data that do not start with "GIF", unknown blocks, truncated data or an image without a
    // colour table. The decoder keeps no reference to the texture.
    engine::Ref<engine::Texture2D> Decode(const std::vector<std::uint8_t>* bytes);
    int Status() const { return status_; }

private:
    int status_ = STATUS_OK;
};

}  // namespace com::quorrel::tessaly

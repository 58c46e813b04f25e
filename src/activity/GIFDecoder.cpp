/*
 * Screens the bytes before handing them to the framework's decoder, and leaves the outcome in
 * status_ for the caller to read until the next Decode.
 */
#include "activity/GIFDecoder.h"

#include <cstring>

#include "resources/GifDecoder.h"

namespace com::quorrel::tessaly {

GIFDecoder& GIFDecoder::Instance() {
    static GIFDecoder decoder;
    return decoder;
}

engine::Ref<engine::Texture2D> GIFDecoder::Decode(const std::vector<std::uint8_t>* bytes) {
    // Starts clean, so a failure left by an earlier call cannot show after a good one.
    status_ = STATUS_OK;
    if (bytes == nullptr || bytes->empty()) {
        status_ = STATUS_OPEN_ERROR;
        return nullptr;
    }
    // Only the signature is checked, not the version after it.
    if (bytes->size() < 6 || std::memcmp(bytes->data(), "GIF", 3) != 0) {
        status_ = STATUS_FORMAT_ERROR;
        return nullptr;
    }
    engine::Ref<engine::Texture2D> texture = Framework::GifDecoder::FirstFrame(*bytes);
    if (!texture) {
        status_ = STATUS_FORMAT_ERROR;
        return nullptr;
    }
    texture->SetName("GIFDecoder Tex");
    return texture;
}

}  // namespace com::quorrel::tessaly

// GIF pictures written with the GIF library itself, for the module's decoder and portrait tests.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace activity_gif {

using Bytes = std::vector<std::uint8_t>;

// giflib calls this for each chunk it encodes. UserData is the first argument of EGifOpen, here
// the address of Write's out vector, so that vector must outlive the gif handle. Returning size
// reports the whole chunk as written; a smaller count would be a write error.
inline int Append(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct Image {
    int left, top, width, height;
    std::vector<GifPixelType> pixels;  // rows top to bottom
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
};

// Palette: 0 red, 1 blue, 2 green, 3 black.
inline Bytes Write(int screenW, int screenH, const std::vector<Image>& images) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, &Append, &err);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, screenW, screenH, 2, 3, map);
    for (const Image& im : images) {
        // Disposal 0, no user input, a delay of 10 hundredths of a second. The extension must be
        // put before the image descriptor it applies to.
        GraphicsControlBlock gcb{0, false, 10, im.transparent};
        GifByteType ext[4];
        const auto len = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
        EGifPutImageDesc(gif, im.left, im.top, im.width, im.height, im.interlace, nullptr);
        std::vector<int> order;
        // The interlace flag only marks the image, and giflib stores rows in the order they are
        // put, so the four passes are made here. Height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        if (im.interlace) {
            for (int start : {0, 4, 2, 1}) {
                for (int r = start; r < im.height; r += start == 0 || start == 4 ? 8 : (start == 2 ? 4 : 2)) order.push_back(r);
            }
        } else {
            for (int r = 0; r < im.height; ++r) order.push_back(r);
        }
        for (int r : order) {
            EGifPutLine(gif, const_cast<GifPixelType*>(im.pixels.data()) + r * im.width, im.width);
        }
    }
    // Closing writes the GIF trailer into out, so it has to come before the return.
    EXPECT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

}  // namespace activity_gif

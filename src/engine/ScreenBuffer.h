// The screen's frame buffer: what the frame shows, one pixel per screen pixel, kept at the screen's
// size (a change of resolution clears it to the clear colour). Headless, so nothing draws into it
// but cameras without a target (their clear colour) and tests, which set pixels to read back.
// Main thread only.
#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/PixelBuffer.h"

namespace engine {

class ScreenBuffer {
public:
    // Opaque black unless set.
    static Color clearColor();
    static void SetClearColor(Color color);
    // Every pixel to the clear colour.
    static void Clear();
    // The pixels at the screen's current size.
    static PixelBuffer& pixels();
    static Color GetPixel(int x, int y) { return pixels().Get(x, y); }
    static void SetPixel(int x, int y, Color color) { pixels().Set(x, y, color); }
    // What the screen shows, as the render log names it (see Texture::contentTag).
    static const std::string& contentTag();
    static void SetContentTag(std::string tag);
    // Opaque black clear colour and a cleared buffer (between tests).
    static void Reset();
};

}  // namespace engine

// The screen the player draws to: its size in pixels. Headless, so the size is whatever the player
// or a test sets (1280 x 720 unless set). Main thread only.
#pragma once

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    // Sizes below 1 are taken as 1.
    static void SetResolution(int width, int height);
    // The same, also choosing full-screen or windowed display.
    static void SetResolution(int width, int height, bool fullScreen);
    // Whether the player shows full screen (true unless set).
    static bool fullScreen();
};

}  // namespace engine

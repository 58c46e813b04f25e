/*
 * Keeps the size and full-screen flag in file-level variables; both setters clamp each dimension
 * to at least 1, so SetResolution(0, -5) gives 1 x 1.
 */
#include "engine/Screen.h"

#include <algorithm>

namespace engine {

namespace {
int g_width = 1280;
int g_height = 720;
bool g_fullScreen = true;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetResolution(int width, int height) {
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}
void Screen::SetResolution(int width, int height, bool fullScreen) {
    SetResolution(width, height);
    g_fullScreen = fullScreen;
}
bool Screen::fullScreen() { return g_fullScreen; }

}  // namespace engine

/*
 * Keeps the clear colour, pixels and content tag in one function-local state; clearing and
 * single-pixel access go through pixels(), which first matches the buffer to Screen.
 */
#include "engine/ScreenBuffer.h"

#include "engine/Screen.h"

namespace engine {

namespace {
struct State {
    Color clear = Color::Black();
    PixelBuffer pixels;
    std::string tag;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

Color ScreenBuffer::clearColor() { return S().clear; }
void ScreenBuffer::SetClearColor(Color color) { S().clear = color; }

void ScreenBuffer::Clear() { pixels().Fill(S().clear); }

PixelBuffer& ScreenBuffer::pixels() {
    State& s = S();
    // Sizes are compared on access, so a resolution change reaches the buffer at its next use, and
    // changing back before then keeps the contents.
    if (s.pixels.width() != Screen::width() || s.pixels.height() != Screen::height()) {
        s.pixels.Resize(Screen::width(), Screen::height(), s.clear);
    }
    return s.pixels;
}

const std::string& ScreenBuffer::contentTag() { return S().tag; }
void ScreenBuffer::SetContentTag(std::string tag) { S().tag = std::move(tag); }

void ScreenBuffer::Reset() {
    S().clear = Color::Black();
    S().tag.clear();
    S().pixels.Clear();
}

}  // namespace engine

#include "engine/RenderTexture.h"

#include <string>

#include "engine/Debug.h"

namespace engine {

namespace {
Ref<RenderTexture>& Active() {
    static Ref<RenderTexture> active;
    return active;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth) {
    depth_ = depth <= 0 ? 0 : depth <= 16 ? 16 : 24;
    if (width < 1 || height < 1 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize) {
        Debug::LogError("RenderTexture: invalid size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.Resize(width, height, Color::Black());
}

RenderTexture* RenderTexture::active() { return Active().Get(); }

void RenderTexture::SetActive(RenderTexture* target) { Active() = Ref<RenderTexture>(target); }

}  // namespace engine

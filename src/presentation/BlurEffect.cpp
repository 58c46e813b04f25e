#include "presentation/BlurEffect.h"

#include <array>
#include <memory>
#include <string>

#include "core/CLogger.h"
#include "engine/AssetStore.h"
#include "engine/Graphics.h"
#include "engine/SystemInfo.h"

namespace Kiv {

using engine::RenderTexture;

namespace {

// Shared by every instance for the whole run; kept out of saving and of the unloading of unused
// assets. Held by handle: a store reset between players reads as none and they are made again.
engine::Ref<engine::Material>& SharedMaterial() {
    static engine::Ref<engine::Material> material;
    return material;
}
engine::Ref<engine::Texture2D>& SharedResult() {
    static engine::Ref<engine::Texture2D> texture;
    return texture;
}

std::array<engine::Vector2, 4> Taps(float o) { return {{{-o, -o}, {-o, o}, {o, o}, {o, -o}}}; }

}  // namespace

engine::Texture2D* BlurEffect::result() { return SharedResult().Get(); }

engine::Material* BlurEffect::material() {
    if (engine::Material* m = SharedMaterial().Get()) return m;
    engine::Shader* shader = blurShader.Get();
    if (shader == nullptr) return nullptr;
    auto made = std::make_unique<engine::Material>(*shader);
    made->SetHideFlags(engine::HideFlags::HideAndDontSave);
    SharedMaterial() = engine::AssetStore::Add(std::move(made));
    return SharedMaterial().Get();
}

bool BlurEffect::CanBlur() {
    if (!engine::SystemInfo::supportsImageEffects() || !blurShader) return false;
    const engine::Material* m = material();
    const engine::Ref<engine::Shader> shader = m != nullptr ? m->shader() : nullptr;
    return shader && shader->isSupported();
}

void BlurEffect::Start() {
    if (!CanBlur()) SetEnabled(false);
}

void BlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
    engine::Material* m = material();
    int per = RTSizePer;
    if (per < 1) {
        // A camera's own BlurEffect keeps its settings, so a scene-placed one may never have had
        // a divisor: capture at full size instead of dividing by zero.
        Framework::CLogger::LogWarn("BlurEffect on " + sceneObject().GetName() + ": RTSizePer " +
                                    std::to_string(RTSizePer) + " is below 1, capturing at full size");
        per = 1;
    }
    const int w = source != nullptr ? source->width() / per : 0;
    const int h = source != nullptr ? source->height() / per : 0;
    // Enabled for a capture after the frame's starts ran, it may render before its own start.
    if (!CanBlur() || w < 1 || h < 1) {
        engine::Graphics::Blit(source, destination);
        SetEnabled(false);
        return;
    }
    engine::Texture2D* snapshot = SharedResult().Get();
    if (snapshot != nullptr && (snapshot->width() != w || snapshot->height() != h)) {
        // Reading a capture of another size into the old texture would cut it or leave it short,
        // so a new one takes its place. Popups may still show the old one: it stays until the
        // unloading of unused assets finds nothing holding it.
        snapshot->SetHideFlags(static_cast<engine::HideFlags>(static_cast<int>(engine::HideFlags::HideAndDontSave) &
                                                              ~static_cast<int>(engine::HideFlags::DontUnloadUnusedAsset)));
        snapshot = nullptr;
    }
    if (snapshot == nullptr) {
        auto made = std::make_unique<engine::Texture2D>(w, h, engine::TextureFormat::RGB24, false);
        made->SetName("BlurEffect result");
        made->SetHideFlags(engine::HideFlags::HideAndDontSave);
        SharedResult() = engine::AssetStore::Add(std::move(made));
        snapshot = SharedResult().Get();
    }

    RenderTexture* a = RenderTexture::GetTemporary(w, h, 0);
    const auto first = Taps(1.0f);
    engine::Graphics::BlitMultiTap(source, a, m, first);
    for (int i = 0; i < iterations; ++i) {
        RenderTexture* b = RenderTexture::GetTemporary(w, h, 0);
        const auto taps = Taps(TapDistance(i));
        engine::Graphics::BlitMultiTap(a, b, m, taps);
        RenderTexture::ReleaseTemporary(a);
        a = b;
    }
    RenderTexture::SetActive(a);
    snapshot->ReadPixels(engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    snapshot->Apply();

    engine::Graphics::Blit(source, destination);
    RenderTexture::ReleaseTemporary(a);
    source->Release();
    SetEnabled(false);
}

}  // namespace Kiv

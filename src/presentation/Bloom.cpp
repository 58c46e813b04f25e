/*
 * Keeps two on states apart: _isOn is what was asked for, _isRealOn means the support check passed
 * on an active component. TurnOn and OnEnable lead to RealTurnOn, which prepares the material and
 * saves the camera's culling mask; the ways off go through RealTurnOff, which restores the mask in
 * self-only mode. Once really on, OnRenderImage has GetBloomBuffer make the glow from the camera's
 * image or a child camera's and blends it in. Helpers return temporaries that their caller
 * releases.
 */
#include "presentation/Bloom.h"

#include <algorithm>

#include "core/SceneNodeUtil.h"
#include "engine/Graphics.h"
#include "engine/SceneObject.h"
#include "engine/SystemInfo.h"
#include "resources/ShaderCache.h"

namespace Kiv {

using engine::RenderTexture;
using engine::RenderTextureFormat;

Bloom::~Bloom() = default;

void Bloom::SetCullingMask(int mask) {
    if (engine::Camera* camera = _camera.Get()) camera->SetCullingMask(mask);
}

// While really on, the camera's mask must follow the self-only bit. Comparing before and after
// keeps a repeated set from saving the blanked mask 0 over the real one. Otherwise only the bits
// change, and RealTurnOn deals with the mask later.
void Bloom::SetOption(int bits, bool value) {
    const bool selfOnlyBefore = CheckOption(BloomSelfOnly);
    _options = value ? (_options | bits) : (_options & ~bits);
    const bool selfOnlyAfter = CheckOption(BloomSelfOnly);
    if (!_isRealOn || selfOnlyBefore == selfOnlyAfter) return;
    if (selfOnlyAfter) {
        if (engine::Camera* camera = _camera.Get()) targetLayerMask = camera->cullingMask();
        SetCullingMask(0);
    } else {
        SetCullingMask(targetLayerMask);
    }
}

// An existing material keeps its former shader until the next CheckOn; calling TurnOn again while
// on is enough to run it.
void Bloom::SetShader(const std::string* name) {
    _shader = engine::Ref<engine::Shader>(name != nullptr ? Framework::ShaderCache::Find(*name) : nullptr);
}

// The first failing test decides the error code, and a failure leaves an existing material as it
// was. Missing depth support counts only when CameraDepthTexture is set.
bool Bloom::CheckOn() {
    _errorCode = ErrorCode_None;
    _supportHDRTexture = engine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf);
    _supportDepthTexture = engine::SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::Depth);
    _supportDX11 = engine::SystemInfo::graphicsShaderLevel() >= 50 && engine::SystemInfo::supportsComputeShaders();
    engine::Shader* shader = _shader.Get();
    if (!engine::SystemInfo::supportsImageEffects()) {
        _errorCode = ErrorCode_ImageEffectNotSupported;
    } else if (CheckOption(CameraDepthTexture) && !_supportDepthTexture) {
        _errorCode = ErrorCode_DepthTextureNotSupported;
    } else if (shader == nullptr) {
        _errorCode = ErrorCode_NoShader;
    } else if (!shader->isSupported()) {
        _errorCode = ErrorCode_ShaderNotSupported;
    } else if (_material == nullptr) {
        _material = std::make_unique<engine::Material>(*shader);
    } else {
        _material->SetShader(shader);
    }
    return isSupported();
}

// True does not mean the effect runs: on an inactive component _isRealOn stays false, and OnEnable
// tries again.
bool Bloom::RealTurnOn() {
    if (!CheckOn()) {
        RealTurnOff();
        return false;
    }
    if (_isRealOn || !isActiveAndEnabled()) return true;
    _isRealOn = true;
    _camera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
    // Overwrites a targetLayerMask set before switching on. The mask must be read before self-only
    // mode sets the camera's to 0.
    if (engine::Camera* camera = _camera.Get()) targetLayerMask = camera->cullingMask();
    if (CheckOption(BloomSelfOnly)) SetCullingMask(0);
    return true;
}

// _isRealOn falls before SetEnabled, so an OnDisable that leads back here does not restore the
// mask a second time.
void Bloom::RealTurnOff() {
    _isOn = false;
    if (_isRealOn && CheckOption(BloomSelfOnly)) SetCullingMask(targetLayerMask);
    _isRealOn = false;
    if (CheckOption(DisableWhenOff)) SetEnabled(false);
}

// _isOn is set first so that an OnEnable caused by SetEnabled finds it and completes the
// switch-on. A failed check clears it again through RealTurnOff, hence the test and the return
// value.
bool Bloom::TurnOn() {
    _isOn = true;
    RealTurnOn();
    if (_isOn && CheckOption(EnableWhenOn)) SetEnabled(true);
    return _isOn;
}

void Bloom::TurnOff() { RealTurnOff(); }

void Bloom::Clear() {
    RealTurnOff();
    if (engine::Camera* child = _rtCamera.Get()) engine::Object::Destroy(&child->sceneObject());
    _rtCamera = {};
    _material.reset();
}

void Bloom::OnEnable() {
    if (_isOn) RealTurnOn();
}

// OffWhenDisable clears _isOn too, so enabling the component again does not bring the glow back;
// that takes another TurnOn.
void Bloom::OnDisable() {
    if (CheckOption(OffWhenDisable)) RealTurnOff();
}

void Bloom::OnDestroy() { Clear(); }

RenderTexture* Bloom::GetBloomBuffer(RenderTexture* source) {
    engine::Material* material = _material.get();
    if (source == nullptr || material == nullptr) return nullptr;
    if (CheckOption(HdrAuto)) {
        // HdrAuto wins over HdrOn and judges the buffer passed in, which in self-only mode is the
        // child camera's image.
        const engine::Camera* camera = GetComponent<engine::Camera>();
        _doHdr = source->format() == RenderTextureFormat::ARGBHalf && camera != nullptr && camera->allowHDR();
    } else {
        _doHdr = CheckOption(HdrOn);
    }
    _doHdr = _doHdr && _supportHDRTexture;
    const RenderTextureFormat format = _doHdr ? RenderTextureFormat::ARGBHalf : formaImageRT;

    // Clamped for use only, the field keeps its value; a 1920x1080 source at the default 0.5 gives
    // 960x540 temporaries.
    const float k = std::clamp(blurDownSampleScale, 0.1f, 1.0f);
    const int width = static_cast<int>(static_cast<float>(source->width()) * k);
    const int height = static_cast<int>(static_cast<float>(source->height()) * k);
    auto temporary = [&] { return RenderTexture::GetTemporary(width, height, 0, format); };

    RenderTexture* a = temporary();
    if (a != nullptr) {
        a->SetFilterMode(CheckOption(BlurBilinerFilter) ? engine::FilterMode::Bilinear : engine::FilterMode::Point);
    }
    if (CheckOption(MultiTapMax)) {
        RenderTexture* b = temporary();
        engine::Graphics::Blit(source, b, material, passMultitapMax);
        engine::Graphics::Blit(b, a, material, passMultitapBlur);
        RenderTexture::ReleaseTemporary(b);
    } else {
        engine::Graphics::Blit(source, a, material, passMultitapBlur);
    }

    RenderTexture* c = temporary();
    const engine::Color t = bloomThresholdColor;
    material->SetVector("_Threshhold", engine::Vector4{t.r * bloomThreshold, t.g * bloomThreshold,
                                                       t.b * bloomThreshold, t.a * bloomThreshold});
    engine::Graphics::Blit(a, c, material, passThreshhold);
    RenderTexture::ReleaseTemporary(a);

    // Written back to the field: 20 reads as 10 and 0 as 1 after a frame was blurred.
    bloomBlurCount = std::clamp(bloomBlurCount, 1, 10);
    const float aspect = static_cast<float>(source->height()) / static_cast<float>(source->width());
    for (int i = 0; i < bloomBlurCount; ++i) {
        // With the default spread the iterations use 2.5, then 3.125. The first vertical step is
        // 2.5/512, about 0.0049; the horizontal one is scaled by height/width, 0.5625 at
        // 1920x1080, giving about 0.0027. As fractions of the image, both cover the same number of
        // pixels.
        const float s = blurSpread * (1.0f + 0.25f * static_cast<float>(i));
        RenderTexture* d = temporary();
        material->SetVector("_Offsets", engine::Vector4{0, s / 512.0f, 0, 0});
        engine::Graphics::Blit(c, d, material, passBlur);
        RenderTexture::ReleaseTemporary(c);
        c = temporary();
        material->SetVector("_Offsets", engine::Vector4{aspect * s / 512.0f, 0, 0, 0});
        engine::Graphics::Blit(d, c, material, passBlur);
        RenderTexture::ReleaseTemporary(d);
    }
    return c;
}

RenderTexture* Bloom::GetCameraRenderBuffer(RenderTexture* source) {
    engine::Camera* main = _camera.Get();
    engine::Camera* child = _rtCamera.Get();
    if (child == nullptr) {
        engine::SceneObject* holder = Framework::SceneNodeUtil::AddNewChildToParent(&sceneObject(), "RTCamera");
        // Copies the main camera only at creation; the settings below are renewed on each call.
        // Disabled between calls, it draws only when Render is called here.
        child = holder->AddComponent<engine::Camera>();
        if (main != nullptr) child->CopyFrom(*main);
        child->SetEnabled(false);
        _rtCamera = engine::Ref<engine::Camera>(child);
    }
    child->SetCullingMask(targetLayerMask);
    child->SetClearFlags(cameraClearFlags);
    child->SetBackgroundColor(cameraBgColor);
    child->SetDepthTextureMode(CheckOption(CameraDepthTexture) ? engine::DepthTextureMode::Depth
                                                               : engine::DepthTextureMode::None);
    RenderTexture* image = RenderTexture::GetTemporary(source->width(), source->height(), depthBuffer, formatCameraRT);
    child->SetTargetTexture(image);
    child->SetEnabled(true);
    child->Render();
    child->SetEnabled(false);
    child->SetTargetTexture(nullptr);
    return image;
}

void Bloom::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
    engine::Material* material = _material.get();
    if (!_isRealOn || material == nullptr || source == nullptr) {
        engine::Graphics::Blit(source, destination);
        return;
    }
    const bool selfOnly = CheckOption(BloomSelfOnly);
    RenderTexture* image = selfOnly ? GetCameraRenderBuffer(source) : nullptr;
    // Must run before the blend pass is chosen, because it sets _doHdr.
    RenderTexture* bloom = GetBloomBuffer(selfOnly ? image : source);
    material->SetFloat("_Intensity", bloomIntensity);
    material->SetTexture("_ColorBuffer", engine::Ref<engine::Texture>(bloom));
    const int pass = _doHdr ? passBlendHdr : passBlend;
    // Self-only mode blends the child's image and its glow into source, then copies source on;
    // otherwise one pass writes straight to the destination.
    if (selfOnly) {
        engine::Graphics::Blit(image, source, material, pass);
        engine::Graphics::Blit(source, destination);
    } else {
        engine::Graphics::Blit(source, destination, material, pass);
    }
    RenderTexture::ReleaseTemporary(image);
    RenderTexture::ReleaseTemporary(bloom);
}

}  // namespace Kiv

// A glow for a camera's bright pixels, added after the camera has rendered: a downsampled copy of
// the image has its bright part extracted, blurred by a separable blur whose spread grows each
// iteration, and blended back with an intensity. Every pass runs in one shader that scripts name,
// its passes addressed by index. In self-only mode the glow comes from the camera's own layers,
// drawn by a child camera ("RTCamera") while the main camera draws none, and is composited over
// what lies beneath. Failures show only in errorCode; the image then passes through unchanged.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"

namespace Kiv {

class Bloom : public engine::Component {
    KIV_TYPE(Bloom, engine::Component, "Kiv.Bloom")

    // Option bits.
    enum Options : int {
        None = 0,
        HdrAuto = 1,
        HdrOn = 4,
        CameraDepthTexture = 8,
        EnableWhenOn = 16,
        DisableWhenOff = 32,
        OffWhenDisable = 64,
        MultiTapMax = 128,
        BloomSelfOnly = 256,
        BlurBilinerFilter = 512,
    };
    static constexpr int kDefaultOptions = 1009;

    static constexpr int ErrorCode_None = 0;
    static constexpr int ErrorCode_ImageEffectNotSupported = 1;
    static constexpr int ErrorCode_DepthTextureNotSupported = 2;
    static constexpr int ErrorCode_NoShader = 3;
    static constexpr int ErrorCode_ShaderNotSupported = 4;

    ~Bloom() override;

    int errorCode() const { return _errorCode; }
    bool isSupported() const { return _errorCode == ErrorCode_None; }
    bool isOn() const { return _isOn; }
    bool isRealOn() const { return _isRealOn; }
    int options() const { return _options; }
    bool doHdr() const { return _doHdr; }
    // True when every given bit is set.
    bool CheckOption(int bits) const { return (_options & bits) == bits; }
    // Sets or clears the bits; BloomSelfOnly among them also moves the camera's culling mask.
    void SetOption(int bits, bool value);

    // A null name clears the shader; otherwise it comes from the shader cache.
    void SetShader(const std::string* name);
    engine::Shader* shader() const { return _shader.Get(); }
    void SetShaderObject(engine::Shader* shader) { _shader = engine::Ref<engine::Shader>(shader); }
    engine::Material* material() const { return _material.get(); }
    engine::Camera* rtCamera() const { return _rtCamera.Get(); }

    // Switches on (and with EnableWhenOn enables the component); false when the support check
    // failed.
    bool TurnOn();
    void TurnOff();
    // Switches off and forgets the child camera's object and the material.
    void Clear();

    // The blurred bright part of `source` at blurDownSampleScale of its size, a temporary the
    // caller releases; null without a source or before the support check made the material.
    engine::RenderTexture* GetBloomBuffer(engine::RenderTexture* source);

    unsigned renderHooks() const override { return kRenderImage; }
    void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    float bloomIntensity = 0.8f;
    float bloomThreshold = 0.8f;
    int bloomBlurCount = 2;
    float blurSpread = 2.5f;
    engine::Color bloomThresholdColor{1, 1, 1, 1};
    int targetLayerMask = 0;
    engine::CameraClearFlags cameraClearFlags = engine::CameraClearFlags::SolidColor;
    engine::Color cameraBgColor{0, 0, 0, 0};
    float blurDownSampleScale = 0.5f;
    engine::RenderTextureFormat formatCameraRT = engine::RenderTextureFormat::Default;
    engine::RenderTextureFormat formaImageRT = engine::RenderTextureFormat::Default;
    int depthBuffer = 0;
    int passMultitapMax = 1;
    int passMultitapBlur = 2;
    int passThreshhold = 3;
    int passBlur = 4;
    int passBlend = 5;
    int passBlendHdr = 6;

private:
    bool CheckOn();
    bool RealTurnOn();
    void RealTurnOff();
    engine::RenderTexture* GetCameraRenderBuffer(engine::RenderTexture* source);
    void SetCullingMask(int mask);

    int _errorCode = ErrorCode_None;
    bool _supportHDRTexture = false;
    bool _supportDX11 = false;
    bool _supportDepthTexture = false;
    int _options = kDefaultOptions;
    bool _isOn = false;
    bool _isRealOn = false;
    bool _doHdr = false;
    engine::Ref<engine::Shader> _shader;
    std::unique_ptr<engine::Material> _material;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::Camera> _rtCamera;
};

}  // namespace Kiv

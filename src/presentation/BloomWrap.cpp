/*
 * Exposes Bloom and its option flags to scripts. Small functions in the unnamed namespace adapt
 * single option bits, compile-time constants and an optional name to what the binding templates
 * take. Option switches go through Bloom::SetOption so that its side effects run, whereas tuning
 * values are bound straight to public fields that Bloom reads while rendering.
 */
#include "presentation/BloomWrap.h"

#include <optional>
#include <string>

#include "bindings/EngineRenderWrap.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using Kiv::Bloom;

// Narrows the parameter from int to the enum type that scripts know as Kiv.Bloom.Options.
bool CheckOption(Bloom& self, Bloom::Options bits) { return self.CheckOption(bits); }
// An empty optional becomes a null name, which clears the shader; the pointer refers to the local
// string and holds for this call only.
void SetShader(Bloom& self, std::optional<std::string> name) { self.SetShader(name ? &*name : nullptr); }
void OnRenderImage(Bloom& self, engine::RenderTexture* source, engine::RenderTexture* destination) {
    self.OnRenderImage(source, destination);
}
engine::Shader* GetShader(Bloom& self) { return self.shader(); }
// Skips the cache lookup by name; the material still takes the shader over only at the next
// support check.
void SetShaderObject(Bloom& self, engine::Shader* shader) { self.SetShaderObject(shader); }

// The bit is a template argument because Getter needs its function at compile time, so each switch
// gets its own instance.
template <int Bits>
bool GetBit(Bloom& self) {
    return self.CheckOption(Bits);
}
// Uses SetOption so that switching BloomSelfOnly while the effect is on also saves or restores the
// camera's culling mask.
template <int Bits>
void SetBit(Bloom& self, bool value) {
    self.SetOption(Bits, value);
}

// Gives Getter a function to call for a value that belongs to no object.
template <int Value>
int Constant() {
    return Value;
}

}  // namespace

void Kiv_Bloom_OptionsWrap::Register(lunex::LuaState& L) {
    using E = Bloom::Options;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The null setters keep the flags read-only. Each flag but None is a separate bit, so values
    // add up: the default 1009 holds all of them except HdrOn and CameraDepthTexture.
    L.AddVariable("None", lunex::EnumValue<E::None>, nullptr);
    L.AddVariable("HdrAuto", lunex::EnumValue<E::HdrAuto>, nullptr);
    L.AddVariable("HdrOn", lunex::EnumValue<E::HdrOn>, nullptr);
    L.AddVariable("CameraDepthTexture", lunex::EnumValue<E::CameraDepthTexture>, nullptr);
    L.AddVariable("EnableWhenOn", lunex::EnumValue<E::EnableWhenOn>, nullptr);
    L.AddVariable("DisableWhenOff", lunex::EnumValue<E::DisableWhenOff>, nullptr);
    L.AddVariable("OffWhenDisable", lunex::EnumValue<E::OffWhenDisable>, nullptr);
    L.AddVariable("MultiTapMax", lunex::EnumValue<E::MultiTapMax>, nullptr);
    L.AddVariable("BloomSelfOnly", lunex::EnumValue<E::BloomSelfOnly>, nullptr);
    L.AddVariable("BlurBilinerFilter", lunex::EnumValue<E::BlurBilinerFilter>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Kiv_BloomWrap::Register(lunex::LuaState& L) {
    using T = Bloom;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("CheckOption", lunex::Fn<&CheckOption>);
    L.AddFunction("SetShader", lunex::Fn<&SetShader>);
    L.AddFunction("TurnOn", lunex::Fn<&T::TurnOn>);
    L.AddFunction("TurnOff", lunex::Fn<&T::TurnOff>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("OnRenderImage", lunex::Fn<&OnRenderImage>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("ErrorCode_None", lunex::Getter<&Constant<T::ErrorCode_None>>, nullptr);
    L.AddVariable("ErrorCode_ImageEffectNotSupported",
                  lunex::Getter<&Constant<T::ErrorCode_ImageEffectNotSupported>>, nullptr);
    L.AddVariable("ErrorCode_DepthTextureNotSupported",
                  lunex::Getter<&Constant<T::ErrorCode_DepthTextureNotSupported>>, nullptr);
    L.AddVariable("ErrorCode_NoShader", lunex::Getter<&Constant<T::ErrorCode_NoShader>>, nullptr);
    L.AddVariable("ErrorCode_ShaderNotSupported", lunex::Getter<&Constant<T::ErrorCode_ShaderNotSupported>>, nullptr);
    L.AddVariable("errorCode", lunex::Getter<&T::errorCode>, nullptr);
    L.AddVariable("isSupported", lunex::Getter<&T::isSupported>, nullptr);
    L.AddVariable("isOn", lunex::Getter<&T::isOn>, nullptr);
    L.AddVariable("isRealOn", lunex::Getter<&T::isRealOn>, nullptr);
    // Read-only as a whole: bits change through the boolean switches further down. HdrAuto and
    // HdrOn have no switch there, so this table lets scripts read but not change them.
    L.AddVariable("options", lunex::Getter<&T::options>, nullptr);
    L.AddVariable("bloomIntensity", lunex::Getter<&T::bloomIntensity>, lunex::Setter<&T::bloomIntensity>);
    L.AddVariable("bloomThreshold", lunex::Getter<&T::bloomThreshold>, lunex::Setter<&T::bloomThreshold>);
    L.AddVariable("bloomBlurCount", lunex::Getter<&T::bloomBlurCount>, lunex::Setter<&T::bloomBlurCount>);
    L.AddVariable("blurSpread", lunex::Getter<&T::blurSpread>, lunex::Setter<&T::blurSpread>);
    L.AddVariable("bloomThresholdColor", lunex::Getter<&T::bloomThresholdColor>,
                  lunex::Setter<&T::bloomThresholdColor>);
    // Switching on replaces it with the camera's own mask, so a script's value has to be set
    // afterwards; the child camera then uses it from the next self-only frame.
    L.AddVariable("targetLayerMask", lunex::Getter<&T::targetLayerMask>, lunex::Setter<&T::targetLayerMask>);
    L.AddVariable("cameraClearFlags", lunex::Getter<&T::cameraClearFlags>, lunex::Setter<&T::cameraClearFlags>);
    L.AddVariable("cameraBgColor", lunex::Getter<&T::cameraBgColor>, lunex::Setter<&T::cameraBgColor>);
    // Stored as given and clamped to between 0.1 and 1 at use: 0.05 reads back as 0.05 but works
    // as 0.1.
    L.AddVariable("blurDownSampleScale", lunex::Getter<&T::blurDownSampleScale>,
                  lunex::Setter<&T::blurDownSampleScale>);
    L.AddVariable("formatCameraRT", lunex::Getter<&T::formatCameraRT>, lunex::Setter<&T::formatCameraRT>);
    L.AddVariable("formaImageRT", lunex::Getter<&T::formaImageRT>, lunex::Setter<&T::formaImageRT>);
    L.AddVariable("depthBuffer", lunex::Getter<&T::depthBuffer>, lunex::Setter<&T::depthBuffer>);
    L.AddVariable("_shader", lunex::Getter<&GetShader>, lunex::Setter<&SetShaderObject>);
    // Pass indices go to the blits as they stand, so they must match the pass order of the shader
    // in use.
    L.AddVariable("passMultitapMax", lunex::Getter<&T::passMultitapMax>, lunex::Setter<&T::passMultitapMax>);
    L.AddVariable("passMultitapBlur", lunex::Getter<&T::passMultitapBlur>, lunex::Setter<&T::passMultitapBlur>);
    L.AddVariable("passThreshhold", lunex::Getter<&T::passThreshhold>, lunex::Setter<&T::passThreshhold>);
    L.AddVariable("passBlur", lunex::Getter<&T::passBlur>, lunex::Setter<&T::passBlur>);
    L.AddVariable("passBlend", lunex::Getter<&T::passBlend>, lunex::Setter<&T::passBlend>);
    L.AddVariable("passBlendHdr", lunex::Getter<&T::passBlendHdr>, lunex::Setter<&T::passBlendHdr>);
    // Each switch changes one bit and leaves the rest: setting enableMultiTapMax to false takes
    // the default options from 1009 to 881.
    L.AddVariable("autoEnableWhenOn", lunex::Getter<&GetBit<T::EnableWhenOn>>, lunex::Setter<&SetBit<T::EnableWhenOn>>);
    L.AddVariable("autoDisableWhenOff", lunex::Getter<&GetBit<T::DisableWhenOff>>,
                  lunex::Setter<&SetBit<T::DisableWhenOff>>);
    L.AddVariable("autoOffWhenDisable", lunex::Getter<&GetBit<T::OffWhenDisable>>,
                  lunex::Setter<&SetBit<T::OffWhenDisable>>);
    L.AddVariable("enableCameraDepthTexture", lunex::Getter<&GetBit<T::CameraDepthTexture>>,
                  lunex::Setter<&SetBit<T::CameraDepthTexture>>);
    L.AddVariable("enableMultiTapMax", lunex::Getter<&GetBit<T::MultiTapMax>>, lunex::Setter<&SetBit<T::MultiTapMax>>);
    L.AddVariable("bloomSelfOnly", lunex::Getter<&GetBit<T::BloomSelfOnly>>, lunex::Setter<&SetBit<T::BloomSelfOnly>>);
    L.AddVariable("enableBlurBilinearFilter", lunex::Getter<&GetBit<T::BlurBilinerFilter>>,
                  lunex::Setter<&SetBit<T::BlurBilinerFilter>>);
    L.CloseClass();
}

/*
 * Makes the popup background's camera and look settings available to scripts as properties; the
 * waiting, the capture and the visibility test stay on the native side.
 */
#include "presentation/BlurEffectRawImageWrap.h"

#include "bindings/EngineRenderWrap.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"
#include "presentation/BlurEffectRawImage.h"

void Kiv_BlurEffectRawImageWrap::Register(lunex::LuaState& L) {
    using T = Kiv::BlurEffectRawImage;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("uiCamera", lunex::Getter<&T::uiCamera>, lunex::Setter<&T::SetUiCamera>);
    // Awake reads this and the four settings below, and just while it creates the camera's blur
    // component or the shared material, so a value assigned later changes neither.
    L.AddVariable("ToRTSizePer", lunex::Getter<&T::ToRTSizePer>, lunex::Setter<&T::ToRTSizePer>);
    L.AddVariable("ToBlurSpread", lunex::Getter<&T::ToBlurSpread>, lunex::Setter<&T::ToBlurSpread>);
    L.AddVariable("TintAmt", lunex::Getter<&T::TintAmt>, lunex::Setter<&T::TintAmt>);
    L.AddVariable("Toiterations", lunex::Getter<&T::Toiterations>, lunex::Setter<&T::Toiterations>);
    L.AddVariable("Color", lunex::Getter<&T::Color>, lunex::Setter<&T::Color>);
    L.CloseClass();
}

/*
 * Publishes the SDK start and the authentication-buffer generator to Lua scripts; both are static
 * functions, so neither needs an object made with New.
 */
#include "voice/ZavSDKInitWrap.h"

#include "lunex/Wrap.h"
#include "voice/ZavSDKInit.h"

void QuorrelMobileGaming_ZavSDKInitWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavSDKInit;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("InitSDK", lunex::Fn<&T::InitSDK>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void QuorrelMobileGaming_ZavAuthBufferWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavAuthBuffer;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("GenAuthBuffer", lunex::Fn<&T::GenAuthBuffer>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    // Read-only for scripts, as the setter is null; the getter reads the class's constexpr
    // constant.
    L.AddVariable("MyLibName", lunex::Getter<&T::MyLibName>, nullptr);
    L.CloseClass();
}

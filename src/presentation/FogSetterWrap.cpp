/*
 * Lets scripts call FogSetter.SetFog, passing the mode, colour text and two numbers on unchanged
 * to the static C++ setter.
 */
#include "presentation/FogSetterWrap.h"

#include <string>

#include "lunex/Wrap.h"

namespace {

void SetFog(int mode, const std::string& colorStr, float param1, float param2) {
    Framework::FogSetter::SetFog(mode, colorStr, param1, param2);
}

}  // namespace

void Framework_FogSetterWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("FogSetter");
    L.AddFunction("SetFog", lunex::Fn<&SetFog>);
    L.CloseStaticLibrary();
}

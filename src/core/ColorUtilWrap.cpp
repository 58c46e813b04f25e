#include "core/ColorUtilWrap.h"

#include <string>

#include "lunex/Wrap.h"

namespace {

engine::Color ParseColor(const std::string& colorStr) { return Framework::ColorUtil::ParseColor(colorStr); }

}  // namespace

void Framework_ColorUtilWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("ColorUtil");
    L.AddFunction("ParseColor", lunex::Fn<&ParseColor>);
    L.CloseStaticLibrary();
}

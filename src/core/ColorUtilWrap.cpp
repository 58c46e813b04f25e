#include "core/ColorUtilWrap.h"

#include <string>

#include "engine/Image.h"
#include "lunex/Wrap.h"

namespace {

using Framework::ColorUtil;

engine::Color ParseColor(const std::string& colorStr) { return ColorUtil::ParseColor(colorStr); }

// A text that is no colour leaves the image as it is (and needs no image at all).
void SetImageColor(engine::Image* img, const std::string& colorStr) {
    engine::Color color;
    if (!ColorUtil::TryParseHtmlString(colorStr, color)) return;
    if (img == nullptr) lunex::detail::ThrowNullReference(engine::Image::StaticType());
    img->SetColor(color);
}

}  // namespace

void Framework_ColorUtilWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("ColorUtil");
    L.AddFunction("SetImageColor", lunex::Fn<&SetImageColor>);
    L.AddFunction("ParseColor", lunex::Fn<&ParseColor>);
    L.CloseStaticLibrary();
}

/*
 * Registers the localisable text element and the text measurer as engine types and publishes both
 * to Lua.
 */
#include "ui/widgets/TextLocalizationWrap.h"

#include "lunex/Wrap.h"
#include "ui/widgets/LayoutPropertiesWrap.h"
#include "ui/widgets/TextLocalization.h"

namespace {

using LT = Kiv::LocalizableText;

// The object carries no state; the measuring functions are static and work without it.
std::shared_ptr<Kiv::TextGeneratorUtil> New() { return std::make_shared<Kiv::TextGeneratorUtil>(); }

}  // namespace

void Kiv_LocalizableTextWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<LT>();
    // The script base is engine::Text because FontInitText, the direct C++ base, declares no type
    // of its own.
    L.OpenClass(LT::StaticType(), &engine::Text::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    Kiv::detail::AddLayoutProperties<LT>(L);
    L.CloseClass();
}

void TextGeneratorUtilWrap::Register(lunex::LuaState& L) {
    using T = Kiv::TextGeneratorUtil;
    engine::RegisterType<T>();
    // Opened without a base class, unlike the text element above.
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("GetPreferredWidth", lunex::Fn<&T::GetPreferredWidth>);
    L.AddFunction("GetPreferredHeight", lunex::Fn<&T::GetPreferredHeight>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

#include "ui/widgets/TextLocalizationWrap.h"

#include "lunex/Wrap.h"
#include "ui/widgets/TextLocalization.h"

namespace {

using LT = Kiv::LocalizableText;
float PreferredWidth(const LT& self) { return self.preferredWidth(); }
float PreferredHeight(const LT& self) { return self.preferredHeight(); }
float FlexibleWidth(const LT& self) { return self.flexibleWidth(); }
float FlexibleHeight(const LT& self) { return self.flexibleHeight(); }
float MinWidth(const LT& self) { return self.minWidth(); }
float MinHeight(const LT& self) { return self.minHeight(); }

std::shared_ptr<Kiv::TextGeneratorUtil> New() { return std::make_shared<Kiv::TextGeneratorUtil>(); }

}  // namespace

void Kiv_LocalizableTextWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<LT>();
    L.OpenClass(LT::StaticType(), &engine::Text::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("preferredWidth", lunex::Getter<&PreferredWidth>, nullptr);
    L.AddVariable("preferredHeight", lunex::Getter<&PreferredHeight>, nullptr);
    L.AddVariable("flexibleWidth", lunex::Getter<&FlexibleWidth>, nullptr);
    L.AddVariable("flexibleHeight", lunex::Getter<&FlexibleHeight>, nullptr);
    L.AddVariable("minWidth", lunex::Getter<&MinWidth>, nullptr);
    L.AddVariable("minHeight", lunex::Getter<&MinHeight>, nullptr);
    L.CloseClass();
}

void TextGeneratorUtilWrap::Register(lunex::LuaState& L) {
    using T = Kiv::TextGeneratorUtil;
    engine::RegisterType<T>();
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("GetPreferredWidth", lunex::Fn<&T::GetPreferredWidth>);
    L.AddFunction("GetPreferredHeight", lunex::Fn<&T::GetPreferredHeight>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

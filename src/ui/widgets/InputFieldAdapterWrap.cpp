/*
 * Publishes InputFieldAdapter to scripts as a class based on engine::Component. Small free
 * functions adapt members whose script form differs from the C++ one, and Register adds everything
 * between OpenClass and CloseClass.
 */
#include "ui/widgets/InputFieldAdapterWrap.h"

#include <string>
#include <utility>

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/InputFieldAdapter.h"

namespace {

using Framework::InputFieldAdapter;
KIV_ADAPTER_ADD_FORMS(InputFieldAdapter, AddOnValueChanged)
KIV_ADAPTER_ADD_FORMS(InputFieldAdapter, AddOnEndEdit)
engine::InputField* Input(InputFieldAdapter& self) { return self.input(); }
// Takes the string by value so that it can be moved on into the adapter without another copy.
void SetText(InputFieldAdapter& self, std::string s) { self.SetText(std::move(s)); }
// A call without a number passes the default 0, which keeps the limit.
void Limit0(InputFieldAdapter& self) { self.SetCharacterLimit(); }
void Limit1(InputFieldAdapter& self, int limitNum) { self.SetCharacterLimit(limitNum); }

}  // namespace

void Framework_InputFieldAdapterWrap::Register(lunex::LuaState& L) {
    using T = InputFieldAdapter;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_ADAPTER_FINDERS(T);
    KIV_ADD_ADAPTER_FORMS(T, AddOnValueChanged);
    L.AddFunction("RemoveOnValueChanged", lunex::CheckedOverloads<T, "RemoveOnValueChanged", &T::RemoveOnValueChanged>);
    KIV_ADD_ADAPTER_FORMS(T, AddOnEndEdit);
    L.AddFunction("RemoveOnEndEdit", lunex::CheckedOverloads<T, "RemoveOnEndEdit", &T::RemoveOnEndEdit>);
    L.AddFunction("GetText", lunex::CheckedOverloads<T, "GetText", &T::GetText>);
    L.AddFunction("SetText", lunex::CheckedOverloads<T, "SetText", &SetText>);
    // A call without a number runs Limit0 and keeps the field's limit; 12 runs Limit1 and sets it.
    // An explicit 0 has the same effect as no number.
    L.AddFunction("SetCharacterLimit", lunex::CheckedOverloads<T, "SetCharacterLimit", &Limit0, &Limit1>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The null in the setter's place leaves input read-only for scripts.
    L.AddVariable("input", lunex::Getter<&Input>, nullptr);
    L.CloseClass();
}

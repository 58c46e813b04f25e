/*
 * Exposes ToggleEx to scripts: the four flags, the five function and table pairs, and the click
 * itself. Local macros build the script names from the member names, so a flag or pair takes one
 * line in Register. Scripts can thus set the flags from inside a checker, which is what the click
 * chain relies on.
 */
#include "ui/widgets/ToggleExWrap.h"

#include <memory>

#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/ToggleEx.h"

namespace {

KIV_ADAPTER_ADD_FORMS(ToggleEx, SetStaticalBlockClickHandler)
KIV_ADAPTER_ADD_FORMS(ToggleEx, SetDynamicBlockClickHandler)
KIV_ADAPTER_ADD_FORMS(ToggleEx, SetDynamicBlockClickChecker)
KIV_ADAPTER_ADD_FORMS(ToggleEx, SetAsyncBlockClickHandler)
KIV_ADAPTER_ADD_FORMS(ToggleEx, SetAsyncBlockClickChecker)

void Click(ToggleEx& self, std::shared_ptr<engine::PointerEventData> e) {
    // An empty event stands in when the script passes none, because OnPointerClick takes a
    // reference. ToggleEx does not read the event, so both cases behave alike.
    engine::PointerEventData none;
    self.OnPointerClick(e ? *e : none);
}

}  // namespace

// Needs T and L in scope at the point of use. KIV_FLAG(IsAsyncBlockClick) registers
// SetIsAsyncBlockClick and GetIsAsyncBlockClick, so the argument must match the member names
// exactly.
#define KIV_FLAG(Name) \
    L.AddFunction("Set" #Name, lunex::CheckedOverloads<T, "Set" #Name, &T::Set##Name>); \
    L.AddFunction("Get" #Name, lunex::CheckedOverloads<T, "Get" #Name, &T::Get##Name>)
// Registers the Set forms of a pair and its Clear under names derived the same way.
#define KIV_PAIR(Name)                      \
    KIV_ADD_ADAPTER_FORMS(T, Set##Name);    \
    L.AddFunction("Clear" #Name, lunex::CheckedOverloads<T, "Clear" #Name, &T::Clear##Name>)

void ToggleExWrap::Register(lunex::LuaState& L) {
    using T = ToggleEx;
    L.OpenClass(T::StaticType(), &engine::Toggle::StaticType());
    KIV_FLAG(IsStaticalBlockClick);
    KIV_FLAG(IsDynamicBlockClick);
    KIV_FLAG(IsWaitingSetAsyncBlockClick);
    KIV_FLAG(IsAsyncBlockClick);
    KIV_PAIR(StaticalBlockClickHandler);
    KIV_PAIR(DynamicBlockClickHandler);
    KIV_PAIR(DynamicBlockClickChecker);
    KIV_PAIR(AsyncBlockClickHandler);
    KIV_PAIR(AsyncBlockClickChecker);
    L.AddFunction("OnPointerClick", lunex::CheckedOverloads<T, "OnPointerClick", &Click>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
#undef KIV_FLAG
#undef KIV_PAIR

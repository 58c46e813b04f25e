/*
 * Gives scripts the status-code class, with each listed code bound for reading and writing to the
 * same static that the C++ code compares against.
 */
#include "voice/ZavErrorWrap.h"

#include "lunex/Wrap.h"

void QuorrelMobileGaming_ZavErrorWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavError;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
#define KIV_ZAV_ERROR_VARIABLE(Name, Value) L.AddVariable(#Name, lunex::Getter<&T::Name>, lunex::Setter<&T::Name>);
    KIV_ZAV_ERRORS(KIV_ZAV_ERROR_VARIABLE)
#undef KIV_ZAV_ERROR_VARIABLE
    L.CloseClass();
}

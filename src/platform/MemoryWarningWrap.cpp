/*
 * Binds two static C++ functions as script functions of one library, between the open and the
 * close call.
 */
#include "platform/MemoryWarningWrap.h"

#include "lunex/Wrap.h"
#include "platform/NativeBridges.h"

void Kiv_MemoryWarningWrap::Register(lunex::LuaState& L) {
    using T = Kiv::MemoryWarning;
    L.OpenStaticLibrary("MemoryWarning");
    L.AddFunction("AddListener", lunex::Fn<&T::AddListener>);
    L.AddFunction("RemoveListener", lunex::Fn<&T::RemoveListener>);
    L.CloseStaticLibrary();
}

/*
 * Publishes the extraction outcomes to Lua under their C++ names, together with IntToEnum for
 * conversion from a number.
 */
#include "resources/UnzipStatusWrap.h"

#include "lunex/Wrap.h"

void Framework_UnzipStatusWrap::Register(lunex::LuaState& L) {
    using E = Framework::UnzipStatus;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // Values are listed one by one, so a new member of the enumeration needs its own line here
    // before scripts can name it.
    L.AddVariable("Init", lunex::EnumValue<E::Init>, nullptr);
    L.AddVariable("Processing", lunex::EnumValue<E::Processing>, nullptr);
    L.AddVariable("Success", lunex::EnumValue<E::Success>, nullptr);
    L.AddVariable("DiskFull", lunex::EnumValue<E::DiskFull>, nullptr);
    L.AddVariable("ThreadAbort", lunex::EnumValue<E::ThreadAbort>, nullptr);
    L.AddVariable("Exception", lunex::EnumValue<E::Exception>, nullptr);
    L.AddVariable("NotFound", lunex::EnumValue<E::NotFound>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

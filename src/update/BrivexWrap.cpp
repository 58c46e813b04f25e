/*
 * Publishes the update service's record and its two enumerations to Lua, so scripts can build and
 * read the same values the native callbacks pass. Record fields are bound straight to data
 * members, and enumerators to constants.
 */
#include "update/BrivexWrap.h"

#include "lunex/Wrap.h"

void Halvane_Brivex_NewVersionInfoWrap::Register(lunex::LuaState& L) {
    using R = Halvane::Brivex::NewVersionInfo;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("New", lunex::Ctor<R>);
    L.AddFunction("__tostring", lunex::ToString);
    // Every field bound here has a getter and a setter. A field added to the record stays unknown
    // to scripts until it gets such a line.
    L.AddVariable("versionStr", lunex::Getter<&R::versionStr>, lunex::Setter<&R::versionStr>);
    L.AddVariable("needDownloadSize", lunex::Getter<&R::needDownloadSize>, lunex::Setter<&R::needDownloadSize>);
    L.AddVariable("isForce", lunex::Getter<&R::isForce>, lunex::Setter<&R::isForce>);
    L.AddVariable("updateType", lunex::Getter<&R::updateType>, lunex::Setter<&R::updateType>);
    L.AddVariable("userDefineStr", lunex::Getter<&R::userDefineStr>, lunex::Setter<&R::userDefineStr>);
    L.AddVariable("isCurrentNewest", lunex::Getter<&R::isCurrentNewest>, lunex::Setter<&R::isCurrentNewest>);
    L.CloseClass();
}

void Halvane_Brivex_UpdateTypeWrap::Register(lunex::LuaState& L) {
    using E = Halvane::Brivex::UpdateType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // Enumerators have no setter, as they are constants.
    L.AddVariable("UpdateType_Source", lunex::EnumValue<E::UpdateType_Source>, nullptr);
    L.AddVariable("UpdateType_Program", lunex::EnumValue<E::UpdateType_Program>, nullptr);
    // Gives scripts a way from a plain number to the enumeration type.
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Halvane_Brivex_MessageBoxTypeWrap::Register(lunex::LuaState& L) {
    using E = Halvane::Brivex::MessageBoxType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("MessageBoxType_Normal", lunex::EnumValue<E::MessageBoxType_Normal>, nullptr);
    L.AddVariable("MessageBoxType_Retry", lunex::EnumValue<E::MessageBoxType_Retry>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    // Called once the enumeration is closed, as for UpdateType above.
    lunex::RegisterEnumTraits<E>();
}

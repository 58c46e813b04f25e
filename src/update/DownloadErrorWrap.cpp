/*
 * Publishes the download failure codes to Lua as setterless constants, with a conversion from
 * plain numbers.
 */
#include "update/DownloadErrorWrap.h"

#include "lunex/Wrap.h"

void Framework_Download_DownloadErrorWrap::Register(lunex::LuaState& L) {
    using E = Framework::Download::DownloadError;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // Each code is bound by hand, so a new enumerator needs its own line here before scripts can
    // name it.
    L.AddVariable("Unknown", lunex::EnumValue<E::Unknown>, nullptr);
    L.AddVariable("NetworkDisconnect", lunex::EnumValue<E::NetworkDisconnect>, nullptr);
    L.AddVariable("NotFound", lunex::EnumValue<E::NotFound>, nullptr);
    L.AddVariable("ServerMaintenance", lunex::EnumValue<E::ServerMaintenance>, nullptr);
    L.AddVariable("DiskFull", lunex::EnumValue<E::DiskFull>, nullptr);
    L.AddVariable("Timeout", lunex::EnumValue<E::Timeout>, nullptr);
    L.AddVariable("MD5NotMatch", lunex::EnumValue<E::MD5NotMatch>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

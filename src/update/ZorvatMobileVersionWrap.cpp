/*
 * Registers the native update stages with Lua as one enumeration, so that scripts can use the
 * names that VERSIONSTAGE has in C++. Register opens the enumeration on the given state, adds
 * every enumerator and a conversion from integers, closes it again and then registers the type's
 * traits. The order matters, because an entry belongs to whatever is open when it is added.
 */
#include "update/ZorvatMobileVersionWrap.h"

#include "lunex/Wrap.h"

void ZorvatMobile_ZorvatMobileVersionCallBack_VERSIONSTAGEWrap::Register(lunex::LuaState& L) {
    using E = ZorvatMobile::ZorvatMobileVersionCallBack::VERSIONSTAGE;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // Each name is a plain string beside its enumerator, so the compiler checks only the second
    // half. A stage added to VERSIONSTAGE stays unknown to scripts until it gets its own line
    // here.
    L.AddVariable("VS_Start", lunex::EnumValue<E::VS_Start>, nullptr);
    L.AddVariable("VS_SelfDataCheck", lunex::EnumValue<E::VS_SelfDataCheck>, nullptr);
    L.AddVariable("VS_SelfDataRepair", lunex::EnumValue<E::VS_SelfDataRepair>, nullptr);
    L.AddVariable("VS_GetVersionInfo", lunex::EnumValue<E::VS_GetVersionInfo>, nullptr);
    L.AddVariable("VS_FirstExtract", lunex::EnumValue<E::VS_FirstExtract>, nullptr);
    L.AddVariable("VS_Brivex_Version", lunex::EnumValue<E::VS_Brivex_Version>, nullptr);
    L.AddVariable("VS_ApkUpdate", lunex::EnumValue<E::VS_ApkUpdate>, nullptr);
    L.AddVariable("VS_ApkUpdateDownConfig", lunex::EnumValue<E::VS_ApkUpdateDownConfig>, nullptr);
    L.AddVariable("VS_ApkUpdateDownDiffFile", lunex::EnumValue<E::VS_ApkUpdateDownDiffFile>, nullptr);
    L.AddVariable("VS_ApkUpdateDownFullApk", lunex::EnumValue<E::VS_ApkUpdateDownFullApk>, nullptr);
    L.AddVariable("VS_ApkUpdateCheckCompletedApk", lunex::EnumValue<E::VS_ApkUpdateCheckCompletedApk>, nullptr);
    L.AddVariable("VS_ApkUpdateCheckLocalApk", lunex::EnumValue<E::VS_ApkUpdateCheckLocalApk>, nullptr);
    L.AddVariable("VS_ApkUpdateCheckConfig", lunex::EnumValue<E::VS_ApkUpdateCheckConfig>, nullptr);
    L.AddVariable("VS_ApkUpdateCheckDiff", lunex::EnumValue<E::VS_ApkUpdateCheckDiff>, nullptr);
    L.AddVariable("VS_ApkUpdateMergeDiff", lunex::EnumValue<E::VS_ApkUpdateMergeDiff>, nullptr);
    L.AddVariable("VS_ApkUpdateCheckFull", lunex::EnumValue<E::VS_ApkUpdateCheckFull>, nullptr);
    L.AddVariable("VS_SourceUpdateCures", lunex::EnumValue<E::VS_SourceUpdateCures>, nullptr);
    L.AddVariable("VS_SourceUpdateDownloadList", lunex::EnumValue<E::VS_SourceUpdateDownloadList>, nullptr);
    L.AddVariable("VS_SourcePrepareUpdate", lunex::EnumValue<E::VS_SourcePrepareUpdate>, nullptr);
    L.AddVariable("VS_SourceAnalyseDiff", lunex::EnumValue<E::VS_SourceAnalyseDiff>, nullptr);
    L.AddVariable("VS_SourceDownload", lunex::EnumValue<E::VS_SourceDownload>, nullptr);
    L.AddVariable("VS_SourceExtract", lunex::EnumValue<E::VS_SourceExtract>, nullptr);
    L.AddVariable("VS_Success", lunex::EnumValue<E::VS_Success>, nullptr);
    L.AddVariable("VS_Fail", lunex::EnumValue<E::VS_Fail>, nullptr);
    // Gives scripts a way from a number to a stage. The values have gaps, for example
    // VS_FirstExtract is 10 and the next stage is 69, so a stage can't be found by counting
    // entries.
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

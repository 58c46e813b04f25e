/*
 * Registers GameUpdateHelper and the event id enumeration with the script state. Small free
 * functions adapt the methods to the registration templates, and the two Register functions bind
 * them to script names between an open and a close call. A script reads the shared helper through
 * the Instance variable, stores its functions by enumeration value, calls one form of StartUpdate
 * and later DoNext.
 */
#include "update/GameUpdateHelperWrap.h"

#include <memory>
#include <string>

#include "lunex/Wrap.h"

namespace {

using Framework::HotUpdate::GameUpdateHelper;
using Framework::HotUpdate::HotUpdateEventType;
using T = GameUpdateHelper;

// The number in a wrapper's name counts the arguments after the object. Overloaded methods need a
// wrapper for each form, because the bare name of an overloaded method does not say which one is
// meant. This form passes a null table, which AddListener accepts.
void AddListener2(T& self, HotUpdateEventType id, lunex::LuaFunctionPtr handler) { self.AddListener(id, std::move(handler), nullptr); }
void AddListener3(T& self, HotUpdateEventType id, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.AddListener(id, std::move(handler), std::move(target));
}
void ClearListeners(T& self) { self.ClearListeners(); }
void DoNext(T& self) { self.DoNext(); }
void RequestRemoteVersion(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                          std::int32_t versionCode, const std::string& packageName) {
    self.RequestRemoteVersion(domain, appCode, platform, channel, versionCode, packageName);
}
// The forms of StartUpdate take six, four and two arguments, so the argument count alone tells
// them apart. A further form with one of these counts would have to differ by type.
void StartUpdate6(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                  std::int32_t versionCode, const std::string& packageName) {
    self.StartUpdate(domain, appCode, platform, channel, versionCode, packageName);
}
void StartUpdate4(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel) {
    self.StartUpdate(domain, appCode, platform, channel);
}
void StartUpdate2(T& self, const std::string& versionManifestUrl, const std::string& projectManifestUrl) {
    self.StartUpdate(versionManifestUrl, projectManifestUrl);
}

// Static methods get wrappers without an object argument, as the script reaches them through the
// class and not through a helper.
std::shared_ptr<T> Instance() { return T::Instance(); }
void SetInstance(std::shared_ptr<T> helper) { T::SetInstance(std::move(helper)); }

}  // namespace

void Framework_HotUpdate_GameUpdateHelperWrap::Register(lunex::LuaState& L) {
    // Entries added from here to CloseClass belong to this class, and the base type passed along
    // is engine::Typed.
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("AddListener", lunex::Overloads<T, "AddListener", &AddListener2, &AddListener3>);
    L.AddFunction("ClearListeners", lunex::Fn<&ClearListeners>);
    L.AddFunction("RequestRemoteVersion", lunex::Fn<&RequestRemoteVersion>);
    // All forms share one script name; the string given to Overloads repeats that name and has to
    // be changed along with it.
    L.AddFunction("StartUpdate", lunex::Overloads<T, "StartUpdate", &StartUpdate6, &StartUpdate4, &StartUpdate2>);
    L.AddFunction("DoNext", lunex::Fn<&DoNext>);
    L.AddFunction("__tostring", lunex::ToString);
    // Instance is a variable with a getter and a setter, so reading it may create the helper and
    // assigning to it replaces the shared one.
    L.AddVariable("Instance", lunex::Getter<&Instance>, lunex::Setter<&SetInstance>);
    L.CloseClass();
}

// Scripts see the ids under these names. Each line takes its value from the constant itself, so
// the order of the lines does not matter, but an id added to the enumeration needs a line here
// before scripts can name it.
void Framework_HotUpdate_HotUpdateEventTypeWrap::Register(lunex::LuaState& L) {
    using E = HotUpdateEventType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The null in the setter's place means that no setter is given, here and for the other values.
    L.AddVariable("RequestRemoteVersionFail", lunex::EnumValue<E::RequestRemoteVersionFail>, nullptr);
    L.AddVariable("RequestRemoteVersionSuccess", lunex::EnumValue<E::RequestRemoteVersionSuccess>, nullptr);
    L.AddVariable("RequestRemoteProjectManifestFail", lunex::EnumValue<E::RequestRemoteProjectManifestFail>, nullptr);
    L.AddVariable("RequestRemoteProjectManifestSuccess", lunex::EnumValue<E::RequestRemoteProjectManifestSuccess>, nullptr);
    L.AddVariable("NeedPackageUpdate", lunex::EnumValue<E::NeedPackageUpdate>, nullptr);
    L.AddVariable("StartHotUpdateNotify", lunex::EnumValue<E::StartHotUpdateNotify>, nullptr);
    L.AddVariable("HotUpdateDownloadProgress", lunex::EnumValue<E::HotUpdateDownloadProgress>, nullptr);
    L.AddVariable("HotUpdateDownloadFail", lunex::EnumValue<E::HotUpdateDownloadFail>, nullptr);
    L.AddVariable("HotUpdateAllDownloadSuccess", lunex::EnumValue<E::HotUpdateAllDownloadSuccess>, nullptr);
    L.AddVariable("StartUnzipNotify", lunex::EnumValue<E::StartUnzipNotify>, nullptr);
    L.AddVariable("DiskSpaceInsufficient", lunex::EnumValue<E::DiskSpaceInsufficient>, nullptr);
    L.AddVariable("UnzipProgress", lunex::EnumValue<E::UnzipProgress>, nullptr);
    L.AddVariable("UnzipFail", lunex::EnumValue<E::UnzipFail>, nullptr);
    L.AddVariable("UnzipSuccess", lunex::EnumValue<E::UnzipSuccess>, nullptr);
    // GameUpdateHelper binds no relay for this id or the two after it. AddListener still accepts a
    // function for them.
    L.AddVariable("UpdateProgressInfo", lunex::EnumValue<E::UpdateProgressInfo>, nullptr);
    L.AddVariable("UpdateMessageBoxInfo", lunex::EnumValue<E::UpdateMessageBoxInfo>, nullptr);
    L.AddVariable("NoticeInstallApk", lunex::EnumValue<E::NoticeInstallApk>, nullptr);
    L.AddVariable("HotUpdateComplete", lunex::EnumValue<E::HotUpdateComplete>, nullptr);
    L.AddVariable("Max", lunex::EnumValue<E::Max>, nullptr);
    // Lets scripts turn a plain number back into a value of the enumeration.
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

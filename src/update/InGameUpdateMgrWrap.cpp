/*
 * Lets Lua scripts drive the in-game download manager. Small free functions give every manager
 * call a plain signature that the lunex templates can bind, and forward to the manager passed as
 * self. A script call runs from Lua through such a template into one of these functions and on to
 * the manager; results go back the same way. The wrappers keep no state of their own. Four
 * Register methods publish the manager, its singleton base and two enumerations, and each opens
 * one class or enum, fills it and closes it again before returning.
 */
#include "update/InGameUpdateMgrWrap.h"

#include <memory>
#include <string>
#include <vector>

#include "lunex/Wrap.h"

namespace {

using Framework::InGameUpdate::AssetsDownloadState;
using Framework::InGameUpdate::InGameUpdateEventType;
using Framework::InGameUpdate::InGameUpdateMgr;
using T = InGameUpdateMgr;
using Base = Framework::Singleton<InGameUpdateMgr>;
using Paths = std::vector<std::string>;

// Serves the script call without arguments: Init() does the same as Init(true), so the MD5 check
// is on unless a script passes false.
void Init0(T& self) { self.Init(true); }
void Init1(T& self, bool isCheckMD5) { self.Init(isCheckMD5); }
void BindEvents(T& self) { self.BindEvents(); }
void UnbindEvents(T& self) { self.UnbindEvents(); }
// A handler registered without a target is passed on with a null one; the three-argument form
// below supplies it. Both forms end in the same AddListener.
void AddListener2(T& self, InGameUpdateEventType id, lunex::LuaFunctionPtr handler) { self.AddListener(id, std::move(handler), nullptr); }
void AddListener3(T& self, InGameUpdateEventType id, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.AddListener(id, std::move(handler), std::move(target));
}
// Only the event is named, so a script cannot choose between handlers here.
void RemoveListener(T& self, InGameUpdateEventType id) { self.RemoveListener(id); }
void DoNext(T& self) { self.DoNext(); }
void Request4(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel) {
    self.RequestDownloadManifest(domain, appCode, platform, channel);
}
void Request1(T& self, const std::string& manifestUrl) { self.RequestDownloadManifest(manifestUrl); }
void SetDownloadFromSourceResServer(T& self) { self.SetDownloadFromSourceResServer(); }
void ChangeRemoteManifestDataUrl(T& self, const std::string& packageUrl, const std::string& packageUrlBackup) {
    self.ChangeRemoteManifestDataUrl(packageUrl, packageUrlBackup);
}
void UseDownloadFileUnzipMode(T& self) { self.UseDownloadFileUnzipMode(); }
// The list is taken by value: the vector belongs to this one call and is gone once the wrapper
// returns, so a reference to it must not be kept. The same holds for the two wrappers below.
std::int64_t GetRemoteAssetDownloadTotalSize(T& self, Paths files) { return self.GetRemoteAssetDownloadTotalSize(files); }
AssetsDownloadState GetAssetsDownloadState(T& self, const std::string& key, Paths files) { return self.GetAssetsDownloadState(key, files); }
bool StartDownload(T& self, const std::string& key, Paths files) { return self.StartDownload(key, files); }
void StopAllDownload(T& self) { self.StopAllDownload(); }
void AddInGameUpdateResDir(T& self, const std::string& folder) { self.AddInGameUpdateResDir(folder); }
// Returned by value, so a script that edits the result does not change the manager's folders;
// AddInGameUpdateResDir is the way to add one.
Paths GetInGameUpdateResDir(T& self) { return self.GetInGameUpdateResDir(); }
std::string GetLocalManifestDataPath(T& self) { return self.GetLocalManifestDataPath(); }
// The manager's function is static; the unnamed parameter still makes scripts call it on an
// instance, like its neighbours.
std::string GetTempBreakpointLocalManifestDataPath(T&) { return T::GetTempBreakpointLocalManifestDataPath(); }

// Hands out the address of the singleton, not a copy, so calls made through it act on the one
// shared manager.
T* Instance() { return &T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_InGameUpdate_InGameUpdateMgrWrap::Register(lunex::LuaState& L) {
    // Instance and Exists are not added to this class. They are registered on the Base type, which
    // is named here as the parent.
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("Init", lunex::Overloads<T, "Init", &Init0, &Init1>);
    L.AddFunction("BindEvents", lunex::Fn<&BindEvents>);
    L.AddFunction("UnbindEvents", lunex::Fn<&UnbindEvents>);
    L.AddFunction("AddListener", lunex::Overloads<T, "AddListener", &AddListener2, &AddListener3>);
    L.AddFunction("RemoveListener", lunex::Fn<&RemoveListener>);
    L.AddFunction("DoNext", lunex::Fn<&DoNext>);
    // The arguments pick the overload: four of them reach Request4, a single manifest URL reaches
    // Request1.
    L.AddFunction("RequestDownloadManifest", lunex::Overloads<T, "RequestDownloadManifest", &Request4, &Request1>);
    L.AddFunction("SetDownloadFromSourceResServer", lunex::Fn<&SetDownloadFromSourceResServer>);
    L.AddFunction("ChangeRemoteManifestDataUrl", lunex::Fn<&ChangeRemoteManifestDataUrl>);
    L.AddFunction("UseDownloadFileUnzipMode", lunex::Fn<&UseDownloadFileUnzipMode>);
    L.AddFunction("GetRemoteAssetDownloadTotalSize", lunex::Fn<&GetRemoteAssetDownloadTotalSize>);
    L.AddFunction("GetAssetsDownloadState", lunex::Fn<&GetAssetsDownloadState>);
    L.AddFunction("StartDownload", lunex::Fn<&StartDownload>);
    L.AddFunction("StopAllDownload", lunex::Fn<&StopAllDownload>);
    L.AddFunction("AddInGameUpdateResDir", lunex::Fn<&AddInGameUpdateResDir>);
    L.AddFunction("GetInGameUpdateResDir", lunex::Fn<&GetInGameUpdateResDir>);
    L.AddFunction("GetLocalManifestDataPath", lunex::Fn<&GetLocalManifestDataPath>);
    L.AddFunction("GetTempBreakpointLocalManifestDataPath", lunex::Fn<&GetTempBreakpointLocalManifestDataPath>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_Singleton_Framework_InGameUpdate_InGameUpdateMgrWrap::Register(lunex::LuaState& L) {
    // The third argument sets the script name of this template instance.
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_Framework_InGameUpdate_InGameUpdateMgr");
    L.AddFunction("__tostring", lunex::ToString);
    // The nullptr stands in the setter's place, so scripts can read Exists and Instance but not
    // assign them.
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

void Framework_InGameUpdate_AssetsDownloadStateWrap::Register(lunex::LuaState& L) {
    using E = AssetsDownloadState;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // Values come from the C++ enumerators, so renumbering them needs no edit here, while a new
    // enumerator stays unknown to scripts until a line is added.
    L.AddVariable("DidNotDownloaded", lunex::EnumValue<E::DidNotDownloaded>, nullptr);
    L.AddVariable("Downloading", lunex::EnumValue<E::Downloading>, nullptr);
    L.AddVariable("HasNewUpdate", lunex::EnumValue<E::HasNewUpdate>, nullptr);
    L.AddVariable("Latest", lunex::EnumValue<E::Latest>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Framework_InGameUpdate_InGameUpdateEventTypeWrap::Register(lunex::LuaState& L) {
    using E = InGameUpdateEventType;
    // These are the ids that scripts pass to AddListener and RemoveListener.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("RequestDownloadManifestSuccess", lunex::EnumValue<E::RequestDownloadManifestSuccess>, nullptr);
    L.AddVariable("RequestDownloadManifestFailed", lunex::EnumValue<E::RequestDownloadManifestFailed>, nullptr);
    L.AddVariable("DiskSpaceInsufficient", lunex::EnumValue<E::DiskSpaceInsufficient>, nullptr);
    L.AddVariable("StartDownloadNotify", lunex::EnumValue<E::StartDownloadNotify>, nullptr);
    L.AddVariable("GroupDownloadProgress", lunex::EnumValue<E::GroupDownloadProgress>, nullptr);
    L.AddVariable("GroupDownloadFail", lunex::EnumValue<E::GroupDownloadFail>, nullptr);
    L.AddVariable("GroupDownloadSuccess", lunex::EnumValue<E::GroupDownloadSuccess>, nullptr);
    L.AddVariable("GroupUnZipFail", lunex::EnumValue<E::GroupUnZipFail>, nullptr);
    L.AddVariable("Max", lunex::EnumValue<E::Max>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

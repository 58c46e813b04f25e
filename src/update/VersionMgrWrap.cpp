/*
 * Puts the version manager, its singleton base and the version manifest record within reach of Lua
 * scripts. Free functions adapt the manager's methods to what the binding layer carries: script
 * delegates become std::function callbacks, version data goes out as shared copies, and manifest
 * routines are started before the script gets their handle. The Register functions then publish
 * these adapters by name. A script reaches the manager through the base class's Instance, so its
 * calls act on the same state and lock as the C++ workers.
 */
#include "update/VersionMgrWrap.h"

#include <memory>
#include <optional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "core/MainThreadRunner.h"
#include "core/MainThreadRunnerWrap.h"
#include "lunex/Wrap.h"

namespace {

using Framework::HotUpdate::BaseVersionData;
using Framework::HotUpdate::ResponseProjectManifestData;
using Framework::HotUpdate::ResponseVersionManifestData;
using Framework::HotUpdate::VersionMgr;
using T = VersionMgr;
using Base = Framework::Singleton<VersionMgr>;
using FailedAction = Delegates::System_Action_string;
using ManifestAction = Delegates::System_Action_Framework_HotUpdate_ResponseVersionManifestData;
using FinishAction = Delegates::System_Action;

using Framework::HotUpdate::ToFailedCallback;
using Framework::HotUpdate::ToManifestCallback;

// Scripts get the routine already running on MainThreadRunner, as its handle.
engine::RoutineHandle Run(std::unique_ptr<engine::Routine> routine) {
    // Ownership of the routine moves to the runner. The script holds only the handle, so it has
    // nothing to start itself.
    return Framework::MainThreadRunner::Instance()->StartRoutine(std::move(routine));
}

// Both delegates are converted before the request is made, so one the script left out reaches the
// manager as an empty callback, which it accepts.
engine::RoutineHandle LoadRemoteVersionCode(T& self, const std::string& url, FailedAction failed, ManifestAction finish) {
    return Run(self.LoadRemoteVersionCode(url, ToFailedCallback(std::move(failed)), ToManifestCallback(std::move(finish))));
}
engine::RoutineHandle RequestRemoteVersionCode(T& self, const std::string& url, FailedAction failed, ManifestAction finish) {
    return Run(self.RequestRemoteVersionCode(url, ToFailedCallback(std::move(failed)), ToManifestCallback(std::move(finish))));
}
engine::RoutineHandle RequestVersionUpdateInfo(T& self, const std::string& url, FailedAction failed, FinishAction finish) {
    VersionMgr::FinishCallback done;
    // An empty delegate must not be wrapped: the lambda would make done test as set although there
    // is nothing to call. The capture is by value because the request finishes in a later frame,
    // after this function has returned.
    if (finish) done = [finish] { finish(); };
    return Run(self.RequestVersionUpdateInfo(url, ToFailedCallback(std::move(failed)), std::move(done)));
}

bool LoadLocalVersionCode(T& self) { return self.LoadLocalVersionCode(); }
void SaveLocalCacheVersionData(T& self) { self.SaveLocalCacheVersionData(); }
bool IsLocalCacheFile(T& self, const std::string& file) { return self.IsLocalCacheFile(file); }
void UpdateLocalCacheData(T& self, const std::string& file) { self.UpdateLocalCacheData(file); }
void UpdateLocalVersionData(T& self) { self.UpdateLocalVersionData(); }
// The script overload without an argument. Default arguments are lost when a function is bound by
// its address, so the default true is spelled out here.
void DeleteAllLocal0(T& self) { self.DeleteAllLocal(true); }
void DeleteAllLocal1(T& self, bool keepInGameUpdate) { self.DeleteAllLocal(keepInGameUpdate); }

std::string LocalVersion(T& self) { return self.localVersion(); }
std::string LocalVersionName(T& self) { return self.localVersionName(); }
// Each read makes a new object from a copy taken under the manager's lock. A script that changes
// it changes nothing in the manager.
std::shared_ptr<BaseVersionData> RemoteVerCode(T& self) { return std::make_shared<BaseVersionData>(self.remoteVerCode()); }
// Null, not a zero version, stands for "no cache list yet", so a script can tell the time before
// the first successful version check from a real version.
std::shared_ptr<BaseVersionData> LocalCacheVerCode(T& self) {
    auto version = self.localCacheVerCode();
    return version ? std::make_shared<BaseVersionData>(*version) : nullptr;
}
// Unlike LocalCacheVerCode this is never null: before a project manifest has arrived the script
// gets a record with its initial values.
std::shared_ptr<ResponseProjectManifestData> ProjectManifestInfo(T& self) {
    return std::make_shared<ResponseProjectManifestData>(self.projectManifestInfo());
}
bool IsClientNew(T& self) { return self.IsClientNew(); }
bool IsPackageNew(T& self) { return self.IsPackageNew(); }
bool IsNeedHotUpdate(T& self) { return self.IsNeedHotUpdate(); }

T* Instance() { return &T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

namespace Framework::HotUpdate {

// The returned callback owns the delegate, so it can outlive the script call that passed it in.
VersionMgr::FailedCallback ToFailedCallback(Delegates::System_Action_string d) {
    if (!d) return {};
    return [d = std::move(d)](const std::string& text) { d(text); };
}

// The record is passed on by shared pointer, so the delegate gets the very object the manager
// handed out, not a copy.
VersionMgr::ManifestCallback ToManifestCallback(Delegates::System_Action_Framework_HotUpdate_ResponseVersionManifestData d) {
    if (!d) return {};
    return [d = std::move(d)](const std::shared_ptr<ResponseVersionManifestData>& record) { d(record); };
}

}  // namespace Framework::HotUpdate

void Framework_HotUpdate_VersionMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("LoadLocalVersionCode", lunex::Fn<&LoadLocalVersionCode>);
    L.AddFunction("SaveLocalCacheVersionData", lunex::Fn<&SaveLocalCacheVersionData>);
    L.AddFunction("IsLocalCacheFile", lunex::Fn<&IsLocalCacheFile>);
    L.AddFunction("UpdateLocalCacheData", lunex::Fn<&UpdateLocalCacheData>);
    L.AddFunction("UpdateLocalVersionData", lunex::Fn<&UpdateLocalVersionData>);
    // DeleteAllLocal0 serves the call without an argument and DeleteAllLocal1 the one with a bool.
    L.AddFunction("DeleteAllLocal", lunex::Overloads<T, "DeleteAllLocal", &DeleteAllLocal0, &DeleteAllLocal1>);
    L.AddFunction("LoadRemoteVersionCode", lunex::Fn<&LoadRemoteVersionCode>);
    L.AddFunction("RequestRemoteVersionCode", lunex::Fn<&RequestRemoteVersionCode>);
    L.AddFunction("RequestVersionUpdateInfo", lunex::Fn<&RequestVersionUpdateInfo>);
    L.AddFunction("__tostring", lunex::ToString);
    // The null in the setter's place leaves these without a way to write them. Each read asks the
    // manager anew, so two reads can differ when a worker raises the version between them.
    L.AddVariable("localVersion", lunex::Getter<&LocalVersion>, nullptr);
    L.AddVariable("localVersionName", lunex::Getter<&LocalVersionName>, nullptr);
    L.AddVariable("remoteVerCode", lunex::Getter<&RemoteVerCode>, nullptr);
    L.AddVariable("localCacheVerCode", lunex::Getter<&LocalCacheVerCode>, nullptr);
    L.AddVariable("projectManifestInfo", lunex::Getter<&ProjectManifestInfo>, nullptr);
    L.AddVariable("IsClientNew", lunex::Getter<&IsClientNew>, nullptr);
    L.AddVariable("IsPackageNew", lunex::Getter<&IsPackageNew>, nullptr);
    L.AddVariable("IsNeedHotUpdate", lunex::Getter<&IsNeedHotUpdate>, nullptr);
    L.CloseClass();
}

void Framework_Singleton_Framework_HotUpdate_VersionMgrWrap::Register(lunex::LuaState& L) {
    // This class passes its script name explicitly; the manager and the manifest record register
    // without one.
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_Framework_HotUpdate_VersionMgr");
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

void Framework_HotUpdate_ResponseVersionManifestDataWrap::Register(lunex::LuaState& L) {
    using R = ResponseVersionManifestData;
    L.OpenClass(R::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("New", lunex::Ctor<R>);
    L.AddFunction("__tostring", lunex::ToString);
    // These fields have setters, unlike the manager's properties, so a script can create a record
    // with New and fill it in.
    L.AddVariable("version", lunex::Getter<&R::version>, lunex::Setter<&R::version>);
    L.AddVariable("zoneId", lunex::Getter<&R::zoneId>, lunex::Setter<&R::zoneId>);
    L.AddVariable("review", lunex::Getter<&R::review>, lunex::Setter<&R::review>);
    L.AddVariable("loginUrl", lunex::Getter<&R::loginUrl>, lunex::Setter<&R::loginUrl>);
    L.AddVariable("force", lunex::Getter<&R::force>, lunex::Setter<&R::force>);
    L.CloseClass();
}

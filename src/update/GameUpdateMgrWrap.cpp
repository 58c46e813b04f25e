/*
 * Exposes the hot-update driver and its singleton base to the scripts. The thin functions exist to
 * give each script call one exact signature: they turn script delegates into the C++ callbacks
 * through ToFailedCallback and ToManifestCallback and forward the rest unchanged. The two Register
 * methods fill the class tables; the driver's class names the singleton type as its base, so
 * scripts reach Instance and Exists through the base's registration.
 */
#include "update/GameUpdateMgrWrap.h"

#include <memory>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "update/VersionMgrWrap.h"

namespace {

using Framework::HotUpdate::GameUpdateMgr;
using Framework::HotUpdate::ToFailedCallback;
using Framework::HotUpdate::ToManifestCallback;
using T = GameUpdateMgr;
using Base = Framework::Singleton<GameUpdateMgr>;
using FailedAction = Delegates::System_Action_string;
using ManifestAction = Delegates::System_Action_Framework_HotUpdate_ResponseVersionManifestData;

void SetDownloadFromSourceResServer(T& self) { self.SetDownloadFromSourceResServer(); }
// The delegates are moved into the converters, so failed and finish are spent after this line.
void RequestRemoteVersionCode(T& self, FailedAction failed, ManifestAction finish) {
    self.RequestRemoteVersionCode(ToFailedCallback(std::move(failed)), ToManifestCallback(std::move(finish)));
}
void RequestRemoteVersion(T& self, FailedAction failed, ManifestAction finish, const std::string& domain, const std::string& appCode,
                          std::int32_t platform, const std::string& channel, std::int32_t versionCode, const std::string& packageName) {
    self.RequestRemoteVersion(ToFailedCallback(std::move(failed)), ToManifestCallback(std::move(finish)), domain, appCode, platform, channel, versionCode,
                              packageName);
}
// CheckUpdate is overloaded in C++, so each form gets its own name here; &T::CheckUpdate alone
// would be ambiguous as a template argument.
void CheckUpdate6(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel,
                  std::int32_t versionCode, const std::string& packageName) {
    self.CheckUpdate(domain, appCode, platform, channel, versionCode, packageName);
}
void CheckUpdate4(T& self, const std::string& domain, const std::string& appCode, std::int32_t platform, const std::string& channel) {
    self.CheckUpdate(domain, appCode, platform, channel);
}
void CheckUpdate2(T& self, const std::string& versionManifestUrl, const std::string& projectManifestUrl) {
    self.CheckUpdate(versionManifestUrl, projectManifestUrl);
}

// Turns the singleton's reference into the pointer that the getter hands to the scripts.
T* Instance() { return &T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_HotUpdate_GameUpdateMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("SetDownloadFromSourceResServer", lunex::Fn<&SetDownloadFromSourceResServer>);
    L.AddFunction("RequestRemoteVersionCode", lunex::Fn<&RequestRemoteVersionCode>);
    L.AddFunction("RequestRemoteVersion", lunex::Fn<&RequestRemoteVersion>);
    // One script name covers three forms, told apart by six, four or two arguments after self.
    L.AddFunction("CheckUpdate", lunex::Overloads<T, "CheckUpdate", &CheckUpdate6, &CheckUpdate4, &CheckUpdate2>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_Singleton_Framework_HotUpdate_GameUpdateMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_Framework_HotUpdate_GameUpdateMgr");
    L.AddFunction("__tostring", lunex::ToString);
    // Exists and Instance get no setter, hence the nullptr.
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

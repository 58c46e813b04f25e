/*
 * Makes the update component and its relay callable from Lua. A script call goes from the bound
 * name to a free function that takes the native object first, and from there to the matching
 * member; the free functions keep no state of their own. Where one script name accepts several
 * argument lists, each list has its own function, and the digit in its name counts the arguments
 * after the object. The Register functions tie these functions to script names between opening and
 * closing a class.
 */
#include "update/BrivexUpdateMgrWrap.h"

#include <cstdint>
#include <memory>
#include <string>

#include "audio/SingletonBaseWrap.h"
#include "lunex/Wrap.h"
#include "update/BrivexUpdateHelper.h"
#include "update/BrivexUpdateMgr.h"
#include "update/BrivexWrap.h"
#include "update/GameUpdateHelperWrap.h"
#include "update/ZorvatMobileVersionWrap.h"

namespace {

using Halvane::Brivex::MessageBoxType;
using Halvane::Brivex::NewVersionInfo;
using T = BrivexUpdateMgr;
using Stage = ZorvatMobile::VERSIONSTAGE;

void Init(T& self) { self.Init(); }
void CheckUpdate0(T& self) { self.CheckUpdate(); }
void CheckUpdate1(T& self, bool pHasProgramCheck) { self.CheckUpdate(pHasProgramCheck); }
void DoNext(T& self) { self.DoNext(); }
void Cancel(T& self) { self.Cancel(); }
// The record arrives by value, so this copy belongs to the function and can be moved on to the
// component.
void OnNoticeNewVersionInfo(T& self, NewVersionInfo info) { self.OnNoticeNewVersionInfo(std::move(info)); }
// Sizes are 32-bit in this form, so a count above 4294967295 bytes fits only the five-argument
// form.
void OnUpdateProgressInfo4(T& self, const std::string& msg, std::uint32_t nowSize, std::uint32_t totalSize, bool isDownloading) {
    self.OnUpdateProgressInfo(msg, nowSize, totalSize, isDownloading);
}
// The stage comes first here and moves the other arguments one place along: the sizes are third
// and fourth, not second and third.
void OnUpdateProgressInfo5(T& self, Stage stage, const std::string& msg, std::uint64_t nowSize, std::uint64_t totalSize,
                           bool isDownloading) {
    self.OnUpdateProgressInfo(stage, msg, nowSize, totalSize, isDownloading);
}
void OnUpdateMessageBoxInfo(T& self, const std::string& msg, MessageBoxType type, bool isError, std::uint32_t errorCode) {
    self.OnUpdateMessageBoxInfo(msg, type, isError, errorCode);
}
void OnNoticeInstallApk(T& self, const std::string& apkPath) { self.OnNoticeInstallApk(apkPath); }
void OnNoticeUpdateSuccess(T& self) { self.OnNoticeUpdateSuccess(); }
void OnNoticeChangeSourceVersion(T& self, const std::string& version) { self.OnNoticeChangeSourceVersion(version); }
void OnNoticeFirstExtractSuccess(T& self) { self.OnNoticeFirstExtractSuccess(); }
void OnNoticeServerCfgInfo(T& self, const std::string& config) { self.OnNoticeServerCfgInfo(config); }
void OnActionMsgArrive(T& self, const std::string& msg) { self.OnActionMsgArrive(msg); }

using H = BrivexUpdateHelper;
using Framework::HotUpdate::HotUpdateEventType;
// Passes null where AddListener3 passes the script's table, so a handler can be added without a
// target.
void AddListener2(H& self, HotUpdateEventType id, lunex::LuaFunctionPtr handler) { self.AddListener(id, std::move(handler), nullptr); }
void AddListener3(H& self, HotUpdateEventType id, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.AddListener(id, std::move(handler), std::move(target));
}
void StartUpdate(H& self, bool pHasProgramCheck) { self.StartUpdate(pHasProgramCheck); }
// Named apart from the component's DoNext above: two overloads of that name would leave &DoNext
// ambiguous where it is bound.
void HelperDoNext(H& self) { self.DoNext(); }
void InstallApk(H& self, const std::string& path) { self.InstallApk(path); }
std::shared_ptr<H> HelperInstance() { return H::Instance(); }
void SetHelperInstance(std::shared_ptr<H> helper) { H::SetInstance(std::move(helper)); }

}  // namespace

// Entries added between OpenClass and CloseClass belong to this class, so a new binding must go
// before the closing call. The singleton base is passed as the parent type.
void BrivexUpdateMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("Init", lunex::Fn<&Init>);
    // Scripts may write CheckUpdate() or CheckUpdate(true); both reach the component under this
    // one name.
    L.AddFunction("CheckUpdate", lunex::Overloads<T, "CheckUpdate", &CheckUpdate0, &CheckUpdate1>);
    L.AddFunction("DoNext", lunex::Fn<&DoNext>);
    L.AddFunction("Cancel", lunex::Fn<&Cancel>);
    L.AddFunction("OnNoticeNewVersionInfo", lunex::Fn<&OnNoticeNewVersionInfo>);
    L.AddFunction("OnUpdateProgressInfo",
                  lunex::Overloads<T, "OnUpdateProgressInfo", &OnUpdateProgressInfo4, &OnUpdateProgressInfo5>);
    L.AddFunction("OnUpdateMessageBoxInfo", lunex::Fn<&OnUpdateMessageBoxInfo>);
    L.AddFunction("OnNoticeInstallApk", lunex::Fn<&OnNoticeInstallApk>);
    L.AddFunction("OnNoticeUpdateSuccess", lunex::Fn<&OnNoticeUpdateSuccess>);
    L.AddFunction("OnNoticeChangeSourceVersion", lunex::Fn<&OnNoticeChangeSourceVersion>);
    L.AddFunction("OnNoticeFirstExtractSuccess", lunex::Fn<&OnNoticeFirstExtractSuccess>);
    L.AddFunction("OnNoticeServerCfgInfo", lunex::Fn<&OnNoticeServerCfgInfo>);
    L.AddFunction("OnActionMsgArrive", lunex::Fn<&OnActionMsgArrive>);
    // Lua consults __eq when == compares two different userdata, so equality is decided by
    // ObjectEq and not by userdata identity alone.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

// The base's script members come from a shared template filled in with the component type, so
// there is nothing to bind by hand here.
void Framework_SingletonScenelet_BrivexUpdateMgrWrap::Register(lunex::LuaState& L) {
    Framework::SingletonSceneletBase<T>::Register(L);
}

void BrivexUpdateHelperWrap::Register(lunex::LuaState& L) {
    L.OpenClass(H::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("AddListener", lunex::Overloads<H, "AddListener", &AddListener2, &AddListener3>);
    L.AddFunction("StartUpdate", lunex::Fn<&StartUpdate>);
    L.AddFunction("DoNext", lunex::Fn<&HelperDoNext>);
    L.AddFunction("InstallApk", lunex::Fn<&InstallApk>);
    L.AddFunction("__tostring", lunex::ToString);
    // Has a setter as well as a getter, so scripts can replace the shared helper and not just read
    // it.
    L.AddVariable("Instance", lunex::Getter<&HelperInstance>, lunex::Setter<&SetHelperInstance>);
    L.CloseClass();
}

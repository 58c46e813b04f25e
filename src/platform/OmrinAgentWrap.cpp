/*
 * Exposes the crash-report agent and the crash test to Lua by wrapping the static C++ calls in
 * thin functions whose arguments may be nil. A script call goes through a wrapper, which turns nil
 * into a value the agent's signature accepts, and then straight into OmrinAgent; no state is held
 * here. The two Register functions bind these wrappers by name, each between an OpenClass and its
 * CloseClass. Script objects made with New carry nothing of their own, because the agent's
 * settings are static and shared by all of them.
 */
#include "platform/OmrinAgentWrap.h"

#include "core/CLoggerWrap.h"
#include "lunex/Wrap.h"
#include "platform/OmrinAgent.h"
#include "platform/OmrinInit.h"

namespace {

using Framework::LogSeverity;
using Framework::OmrinAgent;
using Opt = std::optional<std::string>;

// Turns nil into an empty text, since the agent's string_view parameters have no way to say "no
// value". The result is a temporary that lives until the end of the calling statement, so a view
// of it is good only for the duration of that call.
std::string Text(const Opt& s) { return s.value_or(""); }

void InitWithAppId(Opt appId) { OmrinAgent::InitWithAppId(Text(appId)); }
// These three stay optional all the way to the agent, so nil and an empty text remain different
// values there; wrapping them in Text would lose that.
void ConfigDefault(Opt channel, Opt version, Opt user, std::int64_t delay) {
    OmrinAgent::ConfigDefault(std::move(channel), std::move(version), std::move(user), delay);
}
void RegisterCallback(OmrinAgent::LogCallbackDelegate handler) { OmrinAgent::RegisterLogCallback(handler); }
void UnregisterCallback(OmrinAgent::LogCallbackDelegate handler) { OmrinAgent::UnregisterLogCallback(handler); }
// The agent keeps the extras handler but never asks it; scripts' handlers are kept as given.
void SetExtras(lunex::LuaFunctionPtr handler) {
    // Passing nil does not clear anything: the handler set earlier stays in place.
    if (!handler) return;
    // The capture holds a reference to the Lua function for as long as the agent keeps this
    // closure, but the closure itself answers with an empty map and does not call it.
    OmrinAgent::SetLogCallbackExtrasHandler([handler] { return std::map<std::string, std::string>{}; });
}
// Scripts have no exception objects: a text stands for one of the base type; nil is none.
void Report2(Opt error, Opt message) {
    if (!error) {
        // With no error there is no report, only a debug line: the message fills {0} and an empty
        // text fills {1}.
        OmrinAgent::DebugLog(std::nullopt, "Report exception: {0}\n------------\n{1}\n------------", {Text(message), ""});
        return;
    }
    // Only the message is filled in; the other fields of the record keep their defaults, so the
    // error text arrives as the reason and not as a type name.
    engine::ExceptionRecord e;
    e.message = *error;
    OmrinAgent::ReportException(e, Text(message));
}
void Report3(Opt name, Opt message, Opt trace) { OmrinAgent::ReportException(Text(name), Text(message), Text(trace)); }
void Report4(Opt name, Opt message, Opt trace, int type) {
    OmrinAgent::ReportException(Text(name), Text(message), Text(trace), type);
}
void ReportLuaError(Opt name, Opt message, Opt trace, bool quit) {
    OmrinAgent::ReportLuaError(Text(name), Text(message), Text(trace), quit);
}
void SetUserId(Opt id) { OmrinAgent::SetUserId(Text(id)); }
void AddSceneData(Opt key, Opt value) { OmrinAgent::AddSceneData(Text(key), Text(value)); }
// The tag is passed on as an optional, unlike the format, so the agent can tell a missing tag from
// an empty one.
void DebugLog(Opt tag, Opt format, lunex::VarArgs<std::string> args) { OmrinAgent::DebugLog(tag, Text(format), args.values); }
void PrintLog(LogSeverity level, Opt format, lunex::VarArgs<std::string> args) {
    OmrinAgent::PrintLog(level, Text(format), args.values);
}
std::shared_ptr<OmrinAgent> New() { return std::make_shared<OmrinAgent>(); }
// AddVariable takes a getter function, so the compile-time constants need these small functions
// around them.
int TypeV3d() { return OmrinAgent::TYPE_V3D_EXCEPTION; }
int TypeLua() { return OmrinAgent::TYPE_LUA_ERROR; }

std::shared_ptr<CSOmrinCrashTest> NewCrashTest() { return std::make_shared<CSOmrinCrashTest>(); }
// Bound as a method: the script passes the object first, but only the mode is used.
void CreateCrash(CSOmrinCrashTest&, int mode) { CSOmrinCrashTest::CreateCrash(mode); }

}  // namespace

void Framework_OmrinAgentWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<Framework::OmrinInit>();
    L.OpenClass(OmrinAgent::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("InitWithAppId", lunex::Fn<&InitWithAppId>);
    L.AddFunction("EnableExceptionHandler", lunex::Fn<&OmrinAgent::EnableExceptionHandler>);
    L.AddFunction("ConfigCrashReporter", lunex::Fn<&OmrinAgent::ConfigCrashReporter>);
    L.AddFunction("ConfigDebugMode", lunex::Fn<&OmrinAgent::ConfigDebugMode>);
    L.AddFunction("ConfigAutoQuitApplication", lunex::Fn<&OmrinAgent::ConfigAutoQuitApplication>);
    L.AddFunction("ConfigAutoReportLogLevel", lunex::Fn<&OmrinAgent::ConfigAutoReportLogLevel>);
    L.AddFunction("ConfigDefault", lunex::Fn<&ConfigDefault>);
    L.AddFunction("RegisterLogCallback", lunex::Fn<&RegisterCallback>);
    L.AddFunction("UnregisterLogCallback", lunex::Fn<&UnregisterCallback>);
    L.AddFunction("SetLogCallbackExtrasHandler", lunex::Fn<&SetExtras>);
    // One script name covers three forms told apart by their arguments: error and message, then
    // name, message and trace, then the same three with a report type.
    L.AddFunction("ReportException", lunex::Overloads<OmrinAgent, "ReportException", &Report2, &Report3, &Report4>);
    L.AddFunction("ReportLuaError", lunex::Fn<&ReportLuaError>);
    L.AddFunction("SetUserId", lunex::Fn<&SetUserId>);
    L.AddFunction("SetScene", lunex::Fn<&OmrinAgent::SetScene>);
    L.AddFunction("AddSceneData", lunex::Fn<&AddSceneData>);
    L.AddFunction("DebugLog", lunex::Fn<&DebugLog>);
    L.AddFunction("PrintLog", lunex::Fn<&PrintLog>);
    L.AddFunction("__tostring", lunex::ToString);
    // The variables are given a getter and a null setter, so scripts can read them but have no
    // setter to write through.
    L.AddVariable("TYPE_V3D_EXCEPTION", lunex::Getter<&TypeV3d>, nullptr);
    L.AddVariable("TYPE_LUA_ERROR", lunex::Getter<&TypeLua>, nullptr);
    L.AddVariable("PluginVersion", lunex::Getter<&OmrinAgent::PluginVersion>, nullptr);
    L.AddVariable("IsInitialized", lunex::Getter<&OmrinAgent::IsInitialized>, nullptr);
    L.AddVariable("AutoQuitApplicationAfterReport", lunex::Getter<&OmrinAgent::AutoQuitApplicationAfterReport>, nullptr);
    L.CloseClass();
}

void CSOmrinCrashTestWrap::Register(lunex::LuaState& L) {
    L.OpenClass(CSOmrinCrashTest::StaticType());
    L.AddFunction("New", lunex::Fn<&NewCrashTest>);
    L.AddFunction("CreateCrash", lunex::Fn<&CreateCrash>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

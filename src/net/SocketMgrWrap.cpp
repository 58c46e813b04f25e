/*
 * Exposes the socket manager, its singleton base and the status enum to the scripts. The small
 * functions at the top give each overloaded or defaulted method one plain signature per argument
 * count, and the Register functions list these next to the members that can be bound directly. A
 * script call thus goes through a binding, perhaps one of the adapters, into SocketMgr; no state
 * is kept here. Scripts get the manager from Instance on the base class and must call its Init
 * before anything that creates a connection.
 */
#include "net/SocketMgrWrap.h"

#include <cstdint>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Delegate.h"
#include "lunex/Wrap.h"
#include "net/SocketMgr.h"

namespace {

using Framework::SocketMgr;
using ConnectDelegate = Delegates::System_Action_int_bool;
using DisConnectDelegate = Delegates::System_Action_int;

// Without a table the target is passed as null, which the manager hands on to the LuaMsgHandler
// like any other target.
void Init2(SocketMgr& self, std::int32_t throughput, lunex::LuaFunctionPtr luaHandler) {
    self.Init(throughput, std::move(luaHandler), nullptr);
}
void Init3(SocketMgr& self, std::int32_t throughput, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr target) {
    self.Init(throughput, std::move(luaHandler), std::move(target));
}

// A lone function arrives as a delegate made by the factory (or a delegate object itself) and
// takes the native slot; a function with a table takes the script slot.
void SetConnect1(SocketMgr& self, int socketType, ConnectDelegate onConnect) {
    Framework::ConnectCallback callback;
    // An empty delegate must leave the callback empty too. Wrapped in the lambda it would look
    // like a set callback and be invoked with nothing behind it. Passing an empty one therefore
    // replaces the native callback with none and leaves the script slot alone.
    if (onConnect) callback = [d = std::move(onConnect)](int type, bool success) { d(type, success); };
    self.SetConnectCallback(socketType, std::move(callback));
}
void SetConnect2(SocketMgr& self, int socketType, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr target) {
    self.SetConnectCallback(socketType, std::move(luaHandler), std::move(target));
}
void SetDisConnect1(SocketMgr& self, int socketType, DisConnectDelegate onDisconnect) {
    Framework::DisConnectCallback callback;
    // The same rule as for connecting: only a delegate that holds something is wrapped, so an
    // empty one clears the native slot.
    if (onDisconnect) callback = [d = std::move(onDisconnect)](int type) { d(type); };
    self.SetDisConnectCallback(socketType, std::move(callback));
}
void SetDisConnect2(SocketMgr& self, int socketType, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr target) {
    self.SetDisConnectCallback(socketType, std::move(luaHandler), std::move(target));
}

// A default argument is not part of a function's type, so a bound member pointer would demand all
// four values. This form leaves the socket type out and lets the C++ call fill in
// SocketType::LOGIC; SendSys3 and SendEmpty2 do the same.
void SendProto3(SocketMgr& self, std::int16_t extId, std::uint8_t cmd, Framework::Bytes data) {
    self.SendProtoMsg(extId, cmd, std::move(data));
}
void SendProto4(SocketMgr& self, std::int16_t extId, std::uint8_t cmd, Framework::Bytes data, int socketType) {
    self.SendProtoMsg(extId, cmd, std::move(data), socketType);
}
void SendSys3(SocketMgr& self, std::int16_t extId, std::uint8_t cmd, Framework::Bytes data) {
    self.SendSysMsg(extId, cmd, std::move(data));
}
void SendSys4(SocketMgr& self, std::int16_t extId, std::uint8_t cmd, Framework::Bytes data, int socketType) {
    self.SendSysMsg(extId, cmd, std::move(data), socketType);
}
void SendEmpty2(SocketMgr& self, std::int16_t extId, std::uint8_t cmd) { self.SendEmptyMsg(extId, cmd); }
void SendEmpty3(SocketMgr& self, std::int16_t extId, std::uint8_t cmd, int socketType) {
    self.SendEmptyMsg(extId, cmd, socketType);
}

// The manager argument is accepted and ignored: the log filter is static, yet scripts call this as
// a method on the object. The filter therefore outlives any one manager.
void IgnoreLog(SocketMgr&, std::uint8_t extId, std::uint8_t cmd) { SocketMgr::IgnoreLog(extId, cmd); }
bool NeedLog(SocketMgr&, std::int16_t extId, std::uint8_t cmd) { return SocketMgr::NeedLog(extId, cmd); }

// Plain functions over the static accessors of the singleton, in a form the property getters below
// can take.
SocketMgr* Instance() { return SocketMgr::Instance(); }
bool Exists() { return SocketMgr::Exists(); }

}  // namespace

void Framework_SocketStatusWrap::Register(lunex::LuaState& L) {
    using E = Framework::SocketStatus;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The null in the setter place makes each status name read-only for scripts.
    L.AddVariable("DisConnect", lunex::EnumValue<E::DisConnect>, nullptr);
    L.AddVariable("Connecting", lunex::EnumValue<E::Connecting>, nullptr);
    L.AddVariable("Connected", lunex::EnumValue<E::Connected>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Framework_SocketMgrWrap::Register(lunex::LuaState& L) {
    using T = SocketMgr;
    // Naming the singleton type as base is what links this class to the Instance and Exists
    // entries, which are registered there and not here.
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("Init", lunex::Overloads<T, "Init", &Init2, &Init3>);
    L.AddFunction("IgnoreLog", lunex::Fn<&IgnoreLog>);
    L.AddFunction("ResetSeqNo", lunex::Fn<&T::ResetSeqNo>);
    L.AddFunction("ResetUpTag", lunex::Fn<&T::ResetUpTag>);
    L.AddFunction("SetSeqNoCursur", lunex::Fn<&T::SetSeqNoCursur>);
    // The argument count decides the slot: type and function reach the native callback, while
    // type, function and table reach the script one. Setting one form does not replace the other.
    L.AddFunction("SetConnectCallback", lunex::Overloads<T, "SetConnectCallback", &SetConnect1, &SetConnect2>);
    L.AddFunction("SetDisConnectCallback",
                  lunex::Overloads<T, "SetDisConnectCallback", &SetDisConnect1, &SetDisConnect2>);
    L.AddFunction("BeginConnect", lunex::Fn<&T::BeginConnect>);
    L.AddFunction("DisConnect", lunex::Fn<&T::DisConnect>);
    L.AddFunction("IsConnected", lunex::Fn<&T::IsConnected>);
    L.AddFunction("GetSocketVersion", lunex::Fn<&T::GetSocketVersion>);
    L.AddFunction("GetStatus", lunex::Fn<&T::GetStatus>);
    L.AddFunction("SendEmptyMsg", lunex::Overloads<T, "SendEmptyMsg", &SendEmpty2, &SendEmpty3>);
    L.AddFunction("SendSysMsg", lunex::Overloads<T, "SendSysMsg", &SendSys3, &SendSys4>);
    L.AddFunction("SendProtoMsg", lunex::Overloads<T, "SendProtoMsg", &SendProto3, &SendProto4>);
    // Final for this manager: a script that only wants to close one connection has to use
    // DisConnect with its socket type.
    L.AddFunction("Dispose", lunex::Fn<&T::Dispose>);
    // Bound straight to the static member, whose signature has no manager parameter, unlike the
    // adapters used for IgnoreLog and NeedLog.
    L.AddFunction("GetOpCode", lunex::Fn<&T::GetOpCode>);
    L.AddFunction("NeedLog", lunex::Fn<&NeedLog>);
    L.AddFunction("NoDelay", lunex::Fn<&T::NoDelay>);
    L.AddFunction("SetWndSize", lunex::Fn<&T::SetWndSize>);
    L.AddFunction("SetTimeout", lunex::Fn<&T::SetTimeout>);
    L.AddFunction("SetMtu", lunex::Fn<&T::SetMtu>);
    L.AddFunction("SetMinRto", lunex::Fn<&T::SetMinRto>);
    L.AddFunction("GetStat", lunex::Fn<&T::GetStat>);
    L.AddFunction("GetStatValue", lunex::Fn<&T::GetStatValue>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Both fields can be written while the game runs. A new Throughput is picked up the next time
    // a worker asks for its budget, and bStop is tested at the start of each Update.
    L.AddVariable("Throughput", lunex::Getter<&T::Throughput>, lunex::Setter<&T::Throughput>);
    L.AddVariable("bStop", lunex::Getter<&T::bStop>, lunex::Setter<&T::bStop>);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_SocketMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::SingletonScenelet<SocketMgr>::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Read-only, and it can yield null when no manager is alive, so Exists is there to be asked
    // first.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.CloseClass();
}

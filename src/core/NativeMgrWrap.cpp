/*
 * Exposes NativeMgr and its singleton base to scripts as two classes. Calls go directly to the
 * methods, except that SetCallback has an adapter for each argument count and the singleton's
 * static accessors are wrapped as free functions for the getters.
 */
#include "core/NativeMgrWrap.h"

#include "lunex/Wrap.h"

namespace {

using Framework::NativeMgr;

// Passing nullptr also clears an earlier target: after SetCallback(f, t), a call SetCallback(g)
// leaves g to be called with the message alone.
void SetCallback1(NativeMgr& self, lunex::LuaFunctionPtr handler) { self.SetCallback(std::move(handler), nullptr); }
void SetCallback2(NativeMgr& self, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.SetCallback(std::move(handler), std::move(target));
}

NativeMgr* Instance() { return NativeMgr::Instance(); }
bool Exists() { return NativeMgr::Exists(); }

}  // namespace

void Framework_NativeMgrWrap::Register(lunex::LuaState& L) {
    using T = NativeMgr;
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("SetCallback", lunex::Overloads<T, "SetCallback", &SetCallback1, &SetCallback2>);
    L.AddFunction("CallStatic", lunex::Fn<&T::CallStatic>);
    L.AddFunction("CallStaticString", lunex::Fn<&T::CallStaticString>);
    L.AddFunction("CallStaticStringDefault", lunex::Fn<&T::CallStaticStringDefault>);
    L.AddFunction("CallStaticInt", lunex::Fn<&T::CallStaticInt>);
    L.AddFunction("CallStaticIntDefault", lunex::Fn<&T::CallStaticIntDefault>);
    L.AddFunction("CallStaticBool", lunex::Fn<&T::CallStaticBool>);
    L.AddFunction("CallStaticBoolDefault", lunex::Fn<&T::CallStaticBoolDefault>);
    L.AddFunction("CallStaticLong", lunex::Fn<&T::CallStaticLong>);
    L.AddFunction("CallStaticLongDefault", lunex::Fn<&T::CallStaticLongDefault>);
    L.AddFunction("CallStaticFloat", lunex::Fn<&T::CallStaticFloat>);
    L.AddFunction("CallStaticFloatDefault", lunex::Fn<&T::CallStaticFloatDefault>);
    // Lets a script deliver a message itself, along the same path as one that comes from Java.
    L.AddFunction("HandleNative", lunex::Fn<&T::HandleNative>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_NativeMgrWrap::Register(lunex::LuaState& L) {
    // This is the same type object that the NativeMgr class names as its base, which ties the two
    // registrations together.
    L.OpenClass(Framework::SingletonScenelet<NativeMgr>::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The getter asks the singleton at each read, so no pointer is fixed at registration.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.CloseClass();
}

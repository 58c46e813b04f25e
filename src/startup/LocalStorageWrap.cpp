/*
 * Exposes local storage to scripts as a class with the typed getters and setters, plus a singleton
 * base that holds Instance and Exists. The methods are bound directly, so the key check in the
 * setters applies to script callers too. SetObject and GetObject are templates and have no script
 * entry here.
 */
#include "startup/LocalStorageWrap.h"

#include "lunex/Wrap.h"
#include "startup/LocalStorage.h"

namespace {
using Framework::LocalStorage;
using Base = Framework::Singleton<LocalStorage>;

// Hands out the address of the shared object; the singleton keeps ownership, so the pointer must
// not be deleted.
LocalStorage* Instance() { return &LocalStorage::Instance(); }
bool Exists() { return LocalStorage::Exists(); }
}  // namespace

void Framework_LocalStorageWrap::Register(lunex::LuaState& L) {
    using T = LocalStorage;
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("GetString", lunex::Fn<&T::GetString>);
    L.AddFunction("SetString", lunex::Fn<&T::SetString>);
    L.AddFunction("GetInt", lunex::Fn<&T::GetInt>);
    L.AddFunction("SetInt", lunex::Fn<&T::SetInt>);
    L.AddFunction("GetFloat", lunex::Fn<&T::GetFloat>);
    L.AddFunction("SetFloat", lunex::Fn<&T::SetFloat>);
    L.AddFunction("DeleteKey", lunex::Fn<&T::DeleteKey>);
    L.AddFunction("DeleteAllLocalData", lunex::Fn<&T::DeleteAllLocalData>);
    L.AddFunction("Save", lunex::Fn<&T::Save>);
    L.AddFunction("HasKey", lunex::Fn<&T::HasKey>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Singleton_Framework_LocalStorageWrap::Register(lunex::LuaState& L) {
    // The script name is given explicitly here, unlike for the derived class, which is opened with
    // its type information alone.
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_Framework_LocalStorage");
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

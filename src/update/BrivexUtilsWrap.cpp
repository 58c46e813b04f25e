/*
 * Binds the publisher path's local state to Lua: the version and clean-up singleton, that
 * singleton's base, and the path and version provider. Free functions take the native object and
 * pass arguments and results straight through, holding nothing between calls. Scripts reach the
 * shared singleton through the Instance variable of the base class and then call the members
 * registered on the derived class.
 */
#include "update/BrivexUtilsWrap.h"

#include <string>

#include "lunex/Wrap.h"
#include "update/BrivexDateImp.h"
#include "update/BrivexUtils.h"

namespace {

using T = BrivexUtils;
using Base = Framework::Singleton<BrivexUtils>;

std::string GetProgramVersion(T& self) { return self.GetProgramVersion(); }
std::string GetSourceVersion(T& self) { return self.GetSourceVersion(); }
void SaveSourceVersion(T& self, const std::string& version) { self.SaveSourceVersion(version); }
void DeleteAllLocal(T& self, bool keepInGameUpdate) { self.DeleteAllLocal(keepInGameUpdate); }
std::string GetLocalSavePath(T& self) { return self.getLocalSavePath(); }
bool InstallApk(T& self, const std::string& path) { return self.InstallApk(path); }

// Hands out the singleton's address as a plain pointer, so no ownership passes with it.
T* Instance() { return &T::Instance(); }
bool Exists() { return T::Exists(); }

using D = BrivexDateImp;
std::string GetUpdateTempPath(D& self) { return self.GetUpdateTempPath(); }
std::string GetUpdateSourceSavePath(D& self) { return self.GetUpdateSourceSavePath(); }
std::string GetUpdateDrovelPath(D& self) { return self.GetUpdateDrovelPath(); }
std::string GetUserDateString(D& self) { return self.GetUserDateString(); }
std::string GetCurrentSourceVersion(D& self) { return self.GetCurrentSourceVersion(); }
std::string GetCurrentProgramVersion(D& self) { return self.GetCurrentProgramVersion(); }

}  // namespace

// The parent type given here is the one that Framework_Singleton_BrivexUtilsWrap registers, which
// is where Instance and Exists are bound.
void BrivexUtilsWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("GetProgramVersion", lunex::Fn<&GetProgramVersion>);
    L.AddFunction("GetSourceVersion", lunex::Fn<&GetSourceVersion>);
    L.AddFunction("SaveSourceVersion", lunex::Fn<&SaveSourceVersion>);
    L.AddFunction("DeleteAllLocal", lunex::Fn<&DeleteAllLocal>);
    // Keeps the member's lower-case first letter. Lua names are case-sensitive, so
    // GetLocalSavePath would not find this entry.
    L.AddFunction("getLocalSavePath", lunex::Fn<&GetLocalSavePath>);
    L.AddFunction("InstallApk", lunex::Fn<&InstallApk>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_Singleton_BrivexUtilsWrap::Register(lunex::LuaState& L) {
    // Gives the script name explicitly instead of leaving it to the type.
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_BrivexUtils");
    L.AddFunction("__tostring", lunex::ToString);
    // Both variables get a null setter: unlike the update helper's Instance, this singleton has no
    // function for assigning it.
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

// No Instance entry is bound for this type; scripts create an object with New and call its members
// on that.
void BrivexDateImpWrap::Register(lunex::LuaState& L) {
    L.OpenClass(D::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("New", lunex::Ctor<D>);
    L.AddFunction("GetUpdateTempPath", lunex::Fn<&GetUpdateTempPath>);
    L.AddFunction("GetUpdateSourceSavePath", lunex::Fn<&GetUpdateSourceSavePath>);
    L.AddFunction("GetUpdateDrovelPath", lunex::Fn<&GetUpdateDrovelPath>);
    L.AddFunction("GetUserDateString", lunex::Fn<&GetUserDateString>);
    L.AddFunction("GetCurrentSourceVersion", lunex::Fn<&GetCurrentSourceVersion>);
    L.AddFunction("GetCurrentProgramVersion", lunex::Fn<&GetCurrentProgramVersion>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

/*
 * Exposes the language map to scripts in three registrations: the manager with its methods, its
 * singleton base with Instance and Exists, and the language enum. Scripts obtain the manager
 * through the base's Instance variable and then call the methods on it. Most entries bind the C++
 * method directly; the path lookup goes through a local function that checks its argument first.
 */
#include "startup/LanguageMgrWrap.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "lunex/Wrap.h"

namespace {

using Framework::LanguageMgr;

// The optional lets a missing path be told apart from an empty one: the missing path raises
// invalid_argument with the method's name, while an empty string is passed on and looked up like
// any other path.
std::string GetGameAssetPathCurLanguage(LanguageMgr& self, const std::optional<std::string>& assetPath) {
    if (!assetPath) throw std::invalid_argument("LanguageMgr.GetGameAssetPathCurLanguage: the asset path is missing");
    return self.GetGameAssetPathCurLanguage(*assetPath);
}

LanguageMgr& Instance() { return LanguageMgr::Instance(); }
bool Exists() { return LanguageMgr::Exists(); }

}  // namespace

void Framework_LanguageMgrWrap::Register(lunex::LuaState& L) {
    using T = LanguageMgr;
    // Naming the singleton type as base ties this class to the one registered below, which holds
    // Instance and Exists.
    L.OpenClass(T::StaticType(), &Framework::Singleton<T>::StaticType());
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("SetCurLanguageTypeName", lunex::Fn<&T::SetCurLanguageTypeName>);
    L.AddFunction("GetGameAssetPathCurLanguage", lunex::Fn<&GetGameAssetPathCurLanguage>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_Singleton_Framework_LanguageMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::Singleton<LanguageMgr>::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}

void Framework_EGameLanguageTypeWrap::Register(lunex::LuaState& L) {
    using E = Framework::EGameLanguageType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("zh", lunex::EnumValue<E::zh>, nullptr);
    L.AddVariable("ko", lunex::EnumValue<E::ko>, nullptr);
    L.AddVariable("tw", lunex::EnumValue<E::tw>, nullptr);
    L.AddVariable("xm", lunex::EnumValue<E::xm>, nullptr);
    L.AddVariable("jp", lunex::EnumValue<E::jp>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

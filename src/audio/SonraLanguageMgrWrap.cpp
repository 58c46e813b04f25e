/*
 * Exposes the language redirects to scripts, with the singleton base registered as a class of its
 * own. Script calls pass through small free functions where C++ default arguments or a missing
 * value need handling, and go straight to the manager's method otherwise.
 */
#include "audio/SonraLanguageMgrWrap.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "lunex/Wrap.h"

namespace {

using Kiv::SonraLanguageMgr;
using T = SonraLanguageMgr;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;

// One function per argument count, since default arguments are not part of a function pointer;
// Init1 leaves both the callback and its target null.
void Init1(T& self, const std::string& path) { self.Init(path); }
void Init2(T& self, const std::string& path, Fn fn) { self.Init(path, std::move(fn)); }
void Init3(T& self, const std::string& path, Fn fn, Table target) { self.Init(path, std::move(fn), std::move(target)); }

// Takes an optional because the C++ method needs a real string: a missing name raises an error
// that names the script call.
std::string GetEventNameWithLanguage(T& self, const std::optional<std::string>& eventName) {
    if (!eventName) throw std::invalid_argument("SonraLanguageMgr.GetEventNameWithLanguage: the event name is missing");
    return self.GetEventNameWithLanguage(*eventName);
}

T& GetInstance() { return T::Instance(); }
bool GetExists() { return T::Exists(); }

}  // namespace

void Kiv_SonraLanguageMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Framework::Singleton<T>::StaticType());
    L.AddFunction("Init", lunex::Overloads<T, "Init", &Init1, &Init2, &Init3>);
    L.AddFunction("SetCurLanguageTypeName", lunex::Fn<&T::SetCurLanguageTypeName>);
    L.AddFunction("GetEventNameWithLanguage", lunex::Fn<&GetEventNameWithLanguage>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Event_Symbol", lunex::Getter<&T::Event_Symbol>, nullptr);
    L.CloseClass();
}

void Framework_Singleton_Kiv_SonraLanguageMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::Singleton<T>::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&GetExists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&GetInstance>, nullptr);
    L.CloseClass();
}

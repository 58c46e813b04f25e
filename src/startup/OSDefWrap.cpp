/*
 * Exposes the OSDef names and flags to scripts as one class. Register opens the class with
 * engine::Typed as its base, adds the members and closes it, so a new member belongs between
 * OpenClass and CloseClass.
 */
#include "startup/OSDefWrap.h"

#include <string>

#include "lunex/Wrap.h"
#include "startup/OSDef.h"

namespace {
using Framework::OSDef;
std::string Win32() { return OSDef::Win32; }
std::string Mac() { return OSDef::Mac; }
std::string WebPlayer() { return OSDef::WebPlayer; }
std::string Android() { return OSDef::Android; }
std::string IOS() { return OSDef::IOS; }
bool Is64Cpu() { return OSDef::is64Cpu; }
}  // namespace

void Framework_OSDefWrap::Register(lunex::LuaState& L) {
    using T = OSDef;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    // A null setter registers the variable for reading; isEditor and RunOS are the two that get a
    // setter as well.
    L.AddVariable("Win32", lunex::Getter<&Win32>, nullptr);
    L.AddVariable("Mac", lunex::Getter<&Mac>, nullptr);
    L.AddVariable("WebPlayer", lunex::Getter<&WebPlayer>, nullptr);
    L.AddVariable("Android", lunex::Getter<&Android>, nullptr);
    L.AddVariable("IOS", lunex::Getter<&IOS>, nullptr);
    L.AddVariable("is64Cpu", lunex::Getter<&Is64Cpu>, nullptr);
    L.AddVariable("isEditor", lunex::Getter<&T::isEditor>, lunex::Setter<&T::isEditor>);
    L.AddVariable("RunOS", lunex::Getter<&T::RunOS>, lunex::Setter<&T::RunOS>);
    L.CloseClass();
}

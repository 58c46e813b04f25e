/*
 * Binds LuaSentry into a script state: RegisterUtilities opens the globals, adds the class with a
 * text form and a read-only name, then adds the LunexUtil table, whose CreateSentry returns a
 * newly made shared object.
 */
#include "lunex/LuaSentry.h"

#include <memory>

#include "lunex/Wrap.h"

namespace lunex {

namespace {

std::shared_ptr<LuaSentry> CreateSentry(std::string name) { return std::make_shared<LuaSentry>(std::move(name)); }
std::string SentryText(LuaSentry& self) { return self.ToString(); }

}  // namespace

void RegisterUtilities(LuaState& L) {
    L.OpenModule();
    L.OpenClass(LuaSentry::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("__tostring", Fn<&SentryText>);
    L.AddVariable("_name", Getter<&LuaSentry::name>, nullptr);
    L.CloseClass();
    L.OpenStaticLibrary("LunexUtil");
    L.AddFunction("CreateSentry", Fn<&CreateSentry>);
    L.CloseStaticLibrary();
    L.CloseModule();
}

}  // namespace lunex

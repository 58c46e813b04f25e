// Helpers for tests that run real scripts against the real wrappers in a real state.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "lunex/Exceptions.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"

namespace kivtest {

// Runs a chunk; returns the error text, or "" when it ran.
inline std::string ScriptError(lunex::LuaState& L, const std::string& code) {
    try {
        L.DoString(code);
        return "";
    } catch (const lunex::LuaException& e) {
        return e.what();
    }
}

// The value of a script expression, as text.
inline std::string ScriptText(lunex::LuaState& L, const std::string& expr) {
    L.DoString("__probe = tostring(" + expr + ")");
    lua_getglobal(L.L(), "__probe");
    std::string v = lua_tostring(L.L(), -1);
    lua_pop(L.L(), 1);
    return v;
}

// Registers wrappers (each one's static Register) inside the global module "Framework".
template <class... Register>
void RegisterInFramework(lunex::LuaState& L, Register... registers) {
    L.OpenModule();
    L.OpenModule("Framework");
    (registers(L), ...);
    L.CloseModule();
    L.CloseModule();
}

// Declares the engine's base classes Object, SceneObject and Component in the open module, so that
// wrappers of engine types can name them as bases.
inline void OpenEngineBaseClasses(lunex::LuaState& L) {
    L.OpenClass(engine::Object::StaticType());
    L.CloseClass();
    L.OpenClass(engine::SceneObject::StaticType(), &engine::Object::StaticType());
    L.CloseClass();
    L.OpenClass(engine::Component::StaticType(), &engine::Object::StaticType());
    L.CloseClass();
}

// Makes an engine object a script global, as scripts see it.
template <class T>
void SetGlobalObject(lunex::LuaState& L, const char* name, T* object) {
    lunex::PushObject(L.L(), object);
    lua_setglobal(L.L(), name);
}

}  // namespace kivtest

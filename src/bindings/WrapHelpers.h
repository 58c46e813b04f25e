// Pieces the engine's wrappers share: enumeration tables, the members every engine object's class
// carries, and tags for classes that have class-wide members only.
#pragma once

#include <initializer_list>

#include "engine/Type.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace bindings {

// An enumeration: one value getter per member, then IntToEnum.
template <class E, E... Values>
void Enum(lunex::LuaState& L, std::initializer_list<const char*> names) {
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    const char* const* name = names.begin();
    ((L.AddVariable(*name++, lunex::EnumValue<Values>, nullptr)), ...);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// "__eq" and "__tostring" of a class of engine objects.
inline void CommonObject(lunex::LuaState& L) {
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
}

}  // namespace bindings

// Classes with class-wide members only: scripts see them as variables and functions of a class
// table, whose type these tags name.
#define KIV_STATIC_CLASS(Tag, Name)                                                         \
    struct Tag {                                                                            \
        static const engine::TypeInfo& StaticType() {                                       \
            static const engine::TypeInfo info(Name, &engine::Typed::StaticType(), nullptr); \
            return info;                                                                    \
        }                                                                                   \
    };

/*
 * Registers the SortType values and an integer conversion with Lua as an enumeration, then its
 * type traits.
 */
#include "core/SortTypeWrap.h"

#include "lunex/Wrap.h"

void Framework_SortTypeWrap::Register(lunex::LuaState& L) {
    using E = Framework::SortType;
    // The entries below belong between OpenEnum and CloseEnum.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("None", lunex::EnumValue<E::None>, nullptr);
    L.AddVariable("Up", lunex::EnumValue<E::Up>, nullptr);
    L.AddVariable("Down", lunex::EnumValue<E::Down>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

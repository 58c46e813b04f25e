/*
 * Publishes the branch names and the server environments to scripts, the former as a class of
 * variables and the latter as an enum. Each Register call works on the state it is given and
 * follows one order: open the type, add its members, close it. Members belong to whichever type is
 * open, so additions must stay between the two calls.
 */
#include "startup/GameConstWrap.h"

#include "lunex/Wrap.h"

void Framework_GameConfigBranchTypeWrap::Register(lunex::LuaState& L) {
    using T = Framework::GameConfigBranchType;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    // The null stands where a setter would go, so a script can read the branch name but has no way
    // to assign it.
    L.AddVariable("Develop", lunex::Getter<&T::Develop>, nullptr);
    L.AddVariable("Hotfix", lunex::Getter<&T::Hotfix>, nullptr);
    L.AddVariable("ReleaseMonth1", lunex::Getter<&T::ReleaseMonth1>, nullptr);
    L.AddVariable("ReleaseWeekly1", lunex::Getter<&T::ReleaseWeekly1>, nullptr);
    L.AddVariable("ReleaseWeekly2", lunex::Getter<&T::ReleaseWeekly2>, nullptr);
    L.AddVariable("Release1", lunex::Getter<&T::Release1>, nullptr);
    L.AddVariable("TwDevelop", lunex::Getter<&T::TwDevelop>, nullptr);
    L.AddVariable("TwMonth", lunex::Getter<&T::TwMonth>, nullptr);
    L.AddVariable("TwWeekly", lunex::Getter<&T::TwWeekly>, nullptr);
    L.AddVariable("TwHotfix", lunex::Getter<&T::TwHotfix>, nullptr);
    L.AddVariable("JpDevelop", lunex::Getter<&T::JpDevelop>, nullptr);
    L.AddVariable("JpMonth", lunex::Getter<&T::JpMonth>, nullptr);
    L.AddVariable("JpWeekly", lunex::Getter<&T::JpWeekly>, nullptr);
    L.AddVariable("JpHotfix", lunex::Getter<&T::JpHotfix>, nullptr);
    L.CloseClass();
}

void Framework_EGameConfigUrlTypeWrap::Register(lunex::LuaState& L) {
    using E = Framework::EGameConfigUrlType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Dev", lunex::EnumValue<E::Dev>, nullptr);
    L.AddVariable("DisTest", lunex::EnumValue<E::DisTest>, nullptr);
    L.AddVariable("Dis", lunex::EnumValue<E::Dis>, nullptr);
    L.AddVariable("DisQWFormalPre", lunex::EnumValue<E::DisQWFormalPre>, nullptr);
    // Gives scripts the way from a plain number, such as one read from data, to an enum value.
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

/*
 * Publishes the load modes to scripts as enum values without setters, adds a conversion from
 * integers, and registers the enum's traits once the script enum is closed.
 */
#include "resources/ResourceLoadModeWrap.h"

#include "lunex/Wrap.h"

void Framework_ResourceLoadModeWrap::Register(lunex::LuaState& L) {
    using E = Framework::ResourceLoadMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Direct", lunex::EnumValue<E::Direct>, nullptr);
    L.AddVariable("AssetBundle", lunex::EnumValue<E::AssetBundle>, nullptr);
    L.AddVariable("RemoteAssetBundle", lunex::EnumValue<E::RemoteAssetBundle>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

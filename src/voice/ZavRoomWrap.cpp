/*
 * Publishes the room types, the room interface and the room class to Lua scripts. The two classes
 * share one template for their common operations and differ in how the event is reached: through
 * add and remove operations on the interface, through the data member on the class. Only the class
 * can be made by scripts and given a native handle.
 */
#include "voice/ZavRoomWrap.h"

#include "voice/ZavRoom.h"
#include "voice/ZavWrapSupport.h"

void QuorrelMobileGaming_IQMGRoomTypeWrap::Register(lunex::LuaState& L) {
    using E = QuorrelMobileGaming::IQMGRoomType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The null setter leaves scripts no way to assign these values.
    L.AddVariable("IQMG_ROOM_TYPE_FLUENCY", lunex::EnumValue<E::IQMG_ROOM_TYPE_FLUENCY>, nullptr);
    L.AddVariable("IQMG_ROOM_TYPE_STANDARD", lunex::EnumValue<E::IQMG_ROOM_TYPE_STANDARD>, nullptr);
    L.AddVariable("IQMG_ROOM_TYPE_HIGHQUALITY", lunex::EnumValue<E::IQMG_ROOM_TYPE_HIGHQUALITY>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// The room operations that both classes show, on the class T.
template <class T>
static void AddRoomOperations(lunex::LuaState& L) {
    L.AddFunction("GetQualityTips", lunex::Fn<&T::GetQualityTips>);
    L.AddFunction("ChangeRoomType", lunex::Fn<&T::ChangeRoomType>);
    L.AddFunction("GetRoomType", lunex::Fn<&T::GetRoomType>);
    L.AddFunction("ChangeGameAudioMode", lunex::Fn<&T::ChangeGameAudioMode>);
    L.AddFunction("UpdateAudioRecvRange", lunex::Fn<&T::UpdateAudioRecvRange>);
    L.AddFunction("UpdateSelfPosition", lunex::Fn<&T::UpdateSelfPosition>);
    L.AddFunction("__tostring", lunex::ToString);
}

void QuorrelMobileGaming_IQMGRoomWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::IQMGRoom;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    AddRoomOperations<T>(L);
    KIV_ZAV_WRAP_INTERFACE_EVENT(T, QuorrelMobileGaming::ZavCallback, OnChangeRoomtypeCallback);
    L.CloseClass();
}

void QuorrelMobileGaming_ZavRoomWrap::Register(lunex::LuaState& L) {
    using T = QuorrelMobileGaming::ZavRoom;
    L.OpenClass(T::StaticType(), &QuorrelMobileGaming::IQMGRoom::StaticType());
    AddRoomOperations<T>(L);
    // A room from New starts with a null handle, so Init has to come before the operations that
    // use it; Uninit sets it back to null.
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Uninit", lunex::Fn<&T::Uninit>);
    L.AddFunction("New", lunex::Ctor<T>);
    KIV_ZAV_WRAP_EVENT(T, QuorrelMobileGaming::ZavCallback, OnChangeRoomtypeCallback);
    L.CloseClass();
}

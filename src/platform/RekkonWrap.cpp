/*
 * Exposes the game-recording facade, its helper, the event router and the SDK's value types to
 * Lua. Each Register opens a class or enumeration on the Lua state, adds functions and variables
 * to it and closes it again, so entries belong between those two calls. Script tables become C++
 * lists through the two Stack specialisations, which the bound functions rely on for their
 * arguments. Plain functions are bound through Fn, while the overloaded video call and the
 * router's table are raw functions that read and write the Lua stack themselves.
 */
#include "platform/RekkonWrap.h"

#include "lunex/Delegate.h"
#include "lunex/Wrap.h"
#include "platform/Rekkon.h"
#include "platform/RekkonRouter.h"
#include "platform/RekkonTypes.h"

// A list of time stamps from scripts: nil or a table (or array) of TimeStamp records.
template <>
struct lunex::Stack<RekkonTimeStamps> {
    static std::string Name() { return "RekkonAPI.TimeStamp[]"; }
    // Nil gives an empty optional, so a script can tell "no list" from a list it passes as a
    // table. Any other non-table raises an argument error that carries the name above.
    static RekkonTimeStamps Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowArgError(L, idx, Name());
        return detail::TableToVector<RekkonAPI::TimeStamp>(L, idx);
    }
    // Looks at the outer type alone, which is enough to choose an overload. The elements are
    // converted later, in Get.
    static bool Test(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TTABLE; }
};

// A string dictionary from scripts: nil or a table of string keys and string values, in the
// table's own enumeration order.
template <>
struct lunex::Stack<RekkonExtraInfo> {
    static std::string Name() { return "System.Collections.Generic.Dictionary`2[string,string]"; }
    // Walks the table with lua_next and copies each pair out. Nil gives an empty optional, whereas
    // an empty table gives a list with no pairs. One key or value that is not a string fails the
    // whole argument, so a partly read list is not returned.
    static RekkonExtraInfo Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        if (lua_type(L, idx) != LUA_TTABLE) detail::ThrowArgError(L, idx, Name());
        // The pushes below move the top of the stack, so a relative index would soon point at
        // another slot. With five values on the stack, -1 becomes 5 + (-1) + 1 = 5 and stays valid
        // throughout the loop.
        if (idx < 0) idx = lua_gettop(L) + idx + 1;
        std::vector<std::pair<std::string, std::string>> out;
        // A nil key tells lua_next to begin with the first pair.
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            // lua_tostring would turn a number key into a string in place and upset lua_next.
            if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
                // Drops the key and the value, so the stack is as it was on entry when the error
                // is raised.
                lua_pop(L, 2);
                detail::ThrowArgError(L, idx, Name());
            }
            // Both strings are copied here, since the pointers belong to Lua and the value is
            // popped right after.
            out.emplace_back(lua_tostring(L, -2), lua_tostring(L, -1));
            // Only the value goes; lua_next needs the key left on top to find the following pair.
            lua_pop(L, 1);
        }
        return out;
    }
    // As with the time stamps, a table with wrong entries passes here and fails in Get.
    static bool Test(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TTABLE; }
};

namespace {

using RekkonAPI::EventID;
using RekkonAPI::EventRouter;
using RekkonAPI::TimeStamp;
using Action = Delegates::System_Action;

// --- Rekkon -----------------------------------------------------------------------------------

std::shared_ptr<Rekkon> NewRekkon() { return std::make_shared<Rekkon>(); }

// Three arguments for one list, four for the short and the large list.
int GenerateMomentsVideo(lua_State* L) {
    Rekkon& self = *lunex::Stack<std::shared_ptr<Rekkon>>::Get(L, 1);
    using lunex::Stack;
    // The receiver in slot 1 is not counted, so arguments start at slot 2. A call with a list, a
    // text and an explicit nil has a top of 4 and gives n = 3. Leaving that last nil out gives n =
    // 2, which matches neither form and ends in the error below.
    const int n = lua_gettop(L) - 1;
    if (n == 3 && Stack<RekkonTimeStamps>::Test(L, 2) && Stack<RekkonText>::Test(L, 3) &&
        Stack<RekkonExtraInfo>::Test(L, 4)) {
        // Each Get reads its own fixed slot, so the order in which C++ evaluates these arguments
        // does not matter.
        self.GenerateMomentsVideo(Stack<RekkonTimeStamps>::Get(L, 2), Stack<RekkonText>::Get(L, 3),
                                  Stack<RekkonExtraInfo>::Get(L, 4));
        return 0;
    }
    // The count alone separates the two forms, because nil and any table satisfy both list tests.
    // The second list pushes the text to slot 4 and the dictionary to slot 5.
    if (n == 4 && Stack<RekkonTimeStamps>::Test(L, 2) && Stack<RekkonTimeStamps>::Test(L, 3) &&
        Stack<RekkonText>::Test(L, 4) && Stack<RekkonExtraInfo>::Test(L, 5)) {
        self.GenerateMomentsVideo(Stack<RekkonTimeStamps>::Get(L, 2), Stack<RekkonTimeStamps>::Get(L, 3),
                                  Stack<RekkonText>::Get(L, 4), Stack<RekkonExtraInfo>::Get(L, 5));
        return 0;
    }
    // Nothing is returned after this call, so the function depends on Throw not coming back.
    lunex::Throw(L, "invalid arguments to method: Rekkon.GenerateMomentsVideo");
}

// Here and in StopJudgementRecording the receiver is the first parameter, so scripts call these
// adapters with a colon like the directly bound methods.
void Init(Rekkon& self) { self.Init(); }
void StopJudgementRecording(Rekkon& self, RekkonText user, RekkonExtraInfo extra) {
    self.StopJudgementRecording(user, extra);
}
// Has no receiver, since it forwards to a static method; the first script argument is appId.
void RefreshMirelleTicket(RekkonText appId, RekkonText openId, RekkonAPI::LoginPlatform platform, RekkonText token) {
    Rekkon::RefreshMirelleTicket(appId, openId, platform, token);
}
void OnClosedJudgementRecording(RekkonText json) { Rekkon::OnClosedJudgementRecording(json); }

// --- singletons -------------------------------------------------------------------------------

template <class T>
void RegisterSingleton(lunex::LuaState& L) {
    using S = RekkonAPI::Singleton<T>;
    L.OpenClass(S::StaticType());
    L.AddFunction("CreateInstance", lunex::Fn<&S::CreateInstance>);
    L.AddFunction("DestroyInstance", lunex::Fn<&S::DestroyInstance>);
    L.AddFunction("GetInstance", lunex::Fn<&S::GetInstance>);
    L.AddFunction("HasInstance", lunex::Fn<&S::HasInstance>);
    L.AddFunction("Init", lunex::Fn<&S::Init>);
    L.AddFunction("UnInit", lunex::Fn<&S::UnInit>);
    L.AddFunction("__tostring", lunex::ToString);
    // Runs the same function as GetInstance, but as a variable; the null setter makes it
    // read-only.
    L.AddVariable("instance", lunex::Getter<&S::GetInstance>, nullptr);
    L.CloseClass();
}

// --- the router -------------------------------------------------------------------------------

std::shared_ptr<EventRouter> NewRouter() { return std::make_shared<EventRouter>(); }
void AddHandler(EventRouter& self, const std::string& id, Action handler) { self.AddEventHandler(id, handler); }
void RemoveHandler(EventRouter& self, const std::string& id, Action handler) { self.RemoveEventHandler(id, handler); }
// The template argument is fixed to the delegate type without parameters, so a script can give an
// event id but no event arguments.
void BroadCast(EventRouter& self, const std::string& id) { self.BroadCastEvent<Action>(id); }
void ClearAll(EventRouter& self) { self.ClearAllEvents(); }

// The table as a script table of id → delegate; ids that hold none are left out.
int EventTableGet(lua_State* L) {
    // Builds a new Lua table on every read. Adding or removing entries in it leaves the router
    // unchanged until the script assigns the table back, which goes through EventTableSet.
    EventRouter& self = lunex::detail::VarReceiver<EventRouter>(L, 2);
    // The size is only a hint for preallocation and may be too high: with three ids of which one
    // holds no delegate, there is room for three and two are stored.
    lua_createtable(L, 0, static_cast<int>(self.m_eventTable.size()));
    for (const auto& [id, chain] : self.m_eventTable) {
        if (!chain) continue;
        lua_pushlstring(L, id.data(), id.size());
        lunex::detail::PushDelegate(L, chain);
        // The new table lies below the key and the value, hence -3. The call pops both, which
        // leaves the table on top as the single result.
        lua_rawset(L, -3);
    }
    return 1;
}

// Replaces the table with a script table of id → delegate object (nil empties it).
int EventTableSet(lua_State* L) {
    EventRouter& self = lunex::detail::VarReceiver<EventRouter>(L, 3);
    // The new content is gathered in a local map and moved into the router only after the whole
    // script table has been read. A bad entry raises its error before that, so the router keeps
    // its former table. Nil skips the reading and leaves the map empty, which clears the router.
    std::map<std::string, lunex::DelegateBase> table;
    if (!lua_isnil(L, 2)) {
        if (lua_type(L, 2) != LUA_TTABLE) lunex::detail::ThrowBadValue(L, "a table of event ids and delegates expected");
        lua_pushnil(L);
        while (lua_next(L, 2) != 0) {
            // The value is on top of the stack at this point. A null result means it could not be
            // taken as a delegate, and the entry is rejected.
            std::shared_ptr<const lunex::DelegateList> list = lunex::detail::ToDelegateList(L, lua_gettop(L), nullptr);
            // The key's type has to be checked before lua_tostring below, which would convert a
            // number key in place and break the traversal.
            if (lua_type(L, -2) != LUA_TSTRING || !list) {
                lua_pop(L, 2);
                lunex::detail::ThrowBadValue(L, "a table of event ids and delegates expected");
            }
            table[lua_tostring(L, -2)] = lunex::DelegateBase::FromList(std::move(list));
            lua_pop(L, 1);
        }
    }
    self.m_eventTable = std::move(table);
    return 0;
}

// --- enumerations -----------------------------------------------------------------------------

template <auto... Values>
void RegisterEnum(lunex::LuaState& L, std::initializer_list<const char*> names) {
    using E = std::common_type_t<decltype(Values)...>;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    const lua_CFunction getters[] = {lunex::EnumValue<Values>...};
    std::size_t i = 0;
    for (const char* name : names) L.AddVariable(name, getters[i++], nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

}  // namespace

void RekkonWrap::Register(lunex::LuaState& L) {
    using T = Rekkon;
    // The singleton base is passed along, so the instance functions are not listed here.
    L.OpenClass(T::StaticType(), &RekkonAPI::Singleton<T>::StaticType());
    L.AddFunction("New", lunex::Fn<&NewRekkon>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddFunction("Init", lunex::Fn<&Init>);
    L.AddFunction("CheckSDKFeature", lunex::Fn<&T::CheckSDKFeature>);
    L.AddFunction("CheckSDKPermission", lunex::Fn<&T::CheckSDKPermission>);
    L.AddFunction("ConfigSDK", lunex::Fn<&T::ConfigSDK>);
    L.AddFunction("RefreshMirelleTicket", lunex::Fn<&RefreshMirelleTicket>);
    L.AddFunction("CloseGenerateMomentsVideoDialog", lunex::Fn<&T::CloseGenerateMomentsVideoDialog>);
    L.AddFunction("StartRecorder", lunex::Fn<&T::StartRecorder>);
    L.AddFunction("StopRecorder", lunex::Fn<&T::StopRecorder>);
    L.AddFunction("SetCurrentRecorderPosition", lunex::Fn<&T::SetCurrentRecorderPosition>);
    L.AddFunction("LockRecorderPosition", lunex::Fn<&T::LockRecorderPosition>);
    L.AddFunction("UnLockRecorderPosition", lunex::Fn<&T::UnLockRecorderPosition>);
    L.AddFunction("ShowVideoListDialog", lunex::Fn<&T::ShowVideoListDialog>);
    L.AddFunction("CloseVideoListDialog", lunex::Fn<&T::CloseVideoListDialog>);
    L.AddFunction("SetVideoQuality", lunex::Fn<&T::SetVideoQuality>);
    L.AddFunction("SetDefaultUploadShareDialogPosition", lunex::Fn<&T::SetDefaultUploadShareDialogPosition>);
    L.AddFunction("StartMomentsRecording", lunex::Fn<&T::StartMomentsRecording>);
    L.AddFunction("EndMomentsRecording", lunex::Fn<&T::EndMomentsRecording>);
    // Bound raw because the function picks between its two forms by argument count.
    L.AddFunction("GenerateMomentsVideo", lunex::RawFn<&GenerateMomentsVideo>);
    L.AddFunction("StartJudgementRecording", lunex::Fn<&T::StartJudgementRecording>);
    L.AddFunction("StopJudgementRecording", lunex::Fn<&StopJudgementRecording>);
    L.AddFunction("OnCheckSDKFeature", lunex::Fn<&T::OnCheckSDKFeature>);
    L.AddFunction("OnFinishCheckSDKPremission", lunex::Fn<&T::OnFinishCheckSDKPremission>);
    L.AddFunction("OnStartMomentsRecording", lunex::Fn<&T::OnStartMomentsRecording>);
    L.AddFunction("OnStopMomentsRecording", lunex::Fn<&T::OnStopMomentsRecording>);
    L.AddFunction("OnStartJudgementRecording", lunex::Fn<&T::OnStartJudgementRecording>);
    L.AddFunction("OnClosedJudgementRecording", lunex::Fn<&OnClosedJudgementRecording>);
    L.AddFunction("OnShowVideoPlayer", lunex::Fn<&T::OnShowVideoPlayer>);
    L.AddFunction("OnVideoShareNotify", lunex::Fn<&T::OnVideoShareNotify>);
    // The null setters make this and the following variables read-only for scripts.
    L.AddVariable("getSystemCurrentTimeMillis", lunex::Getter<&T::getSystemCurrentTimeMillis>, nullptr);
    L.AddVariable("isShowed", lunex::Getter<&T::isShowed>, nullptr);
    L.AddVariable("isRecording", lunex::Getter<&T::isRecording>, nullptr);
    L.AddVariable("currentRecorderPosition", lunex::Getter<&T::currentRecorderPosition>, nullptr);
    L.AddVariable("isRecordingMoments", lunex::Getter<&T::isRecordingMoments>, nullptr);
    L.AddVariable("isJudgementRecording", lunex::Getter<&T::isJudgementRecording>, nullptr);
    L.CloseClass();
}

void RekkonHelperWrap::Register(lunex::LuaState& L) {
    using T = RekkonHelper;
    L.OpenClass(T::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Instance", lunex::Getter<&T::Instance>, nullptr);
// Each name expands to a reader T::Name and a writer T::SetName, so OnRekkonStopRecordingResult
// also needs SetOnRekkonStopRecordingResult in RekkonHelper. The script sees the bare name, and
// renaming a callback in C++ therefore renames it for scripts too.
#define KIV_REKKON_CALLBACK(Name) L.AddVariable(#Name, lunex::Getter<&T::Name>, lunex::Setter<&T::Set##Name>)
    KIV_REKKON_CALLBACK(OnRekkonSDKFeatureCheckResult);
    KIV_REKKON_CALLBACK(OnRekkonStartRecordingResult);
    KIV_REKKON_CALLBACK(OnRekkonStopRecordingResult);
    KIV_REKKON_CALLBACK(OnRekkonStartJudgementRecordingResult);
    KIV_REKKON_CALLBACK(OnRekkonSDKPermissionCheckResult);
    KIV_REKKON_CALLBACK(OnRekkonSDKClosedJudgementNotification);
    KIV_REKKON_CALLBACK(OnRekkonSDKForceStopJudgementNotification);
    KIV_REKKON_CALLBACK(OnRekkonShowVideoPlayerNotification);
    KIV_REKKON_CALLBACK(OnRekkonVideoShareNotification);
#undef KIV_REKKON_CALLBACK
    L.CloseClass();
}

void RekkonAPI_EventIDWrap::Register(lunex::LuaState& L) {
    L.OpenClass(EventID::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
// Unlike the callbacks above, one member serves for both reading and writing, so scripts can
// replace an id.
#define KIV_REKKON_ID(Name) L.AddVariable(#Name, lunex::Getter<&EventID::Name>, lunex::Setter<&EventID::Name>)
    KIV_REKKON_ID(REKKON_SDK_FEATURE_CHECK_RESULT);
    KIV_REKKON_ID(REKKON_STARTRECORDING_RESULT);
    KIV_REKKON_ID(REKKON_STOPRECORDING_RESULT);
    KIV_REKKON_ID(REKKON_START_JUDGEMENT_RECORDING_RESULT);
    KIV_REKKON_ID(REKKON_SDK_PERMISSION_CHECK_RESULT);
    KIV_REKKON_ID(REKKON_SDK_CLOSED_JUDGEMENT_NOTIFICATION);
    KIV_REKKON_ID(REKKON_SDK_FORCESTOP_JUDGEMENT_NOTIFICATION);
    KIV_REKKON_ID(REKKON_SHOW_VIDEO_PLAYER_NOTIFICATION);
    KIV_REKKON_ID(REKKON_VIDEO_SHARE_NOTIFICATION);
#undef KIV_REKKON_ID
    L.CloseClass();
}

void RekkonAPI_EventRouterWrap::Register(lunex::LuaState& L) {
    L.OpenClass(EventRouter::StaticType(), &RekkonAPI::Singleton<EventRouter>::StaticType());
    L.AddFunction("New", lunex::Fn<&NewRouter>);
    L.AddFunction("AddEventHandler", lunex::Fn<&AddHandler>);
    L.AddFunction("RemoveEventHandler", lunex::Fn<&RemoveHandler>);
    L.AddFunction("BroadCastEvent", lunex::Fn<&BroadCast>);
    L.AddFunction("ClearAllEvents", lunex::Fn<&ClearAll>);
    L.AddFunction("__tostring", lunex::ToString);
    // Raw functions convert the whole map, since reading and assigning work on complete tables and
    // not on single ids.
    L.AddVariable("m_eventTable", lunex::RawFn<&EventTableGet>, lunex::RawFn<&EventTableSet>);
    L.CloseClass();
}

void RekkonAPI_SDKFeatureWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::SDKFeature;
    // Only the single flags get names. A combination such as Moment with Manual, 1 | 2 = 3, has
    // none.
    RegisterEnum<E::Moment, E::Manual, E::InGameAudio, E::Maintaining, E::Report>(
        L, {"Moment", "Manual", "InGameAudio", "Maintaining", "Report"});
}

void RekkonAPI_LoginPlatformWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::LoginPlatform;
    RegisterEnum<E::None, E::Tellu, E::IVO>(L, {"None", "Tellu", "IVO"});
}

void RekkonAPI_VideoQualityWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::VideoQuality;
    RegisterEnum<E::High, E::Low>(L, {"High", "Low"});
}

void RekkonAPI_RecordingStartStatusWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::RecordingStartStatus;
    RegisterEnum<E::Fail, E::Starting, E::Recording, E::Success>(L, {"Fail", "Starting", "Recording", "Success"});
}

void RekkonAPI_VideoShareTypeWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::VideoShareType;
    // These values start at 1, so a name's position is not its number: "IVO" stands at position 0
    // and has the value 1.
    RegisterEnum<E::IVO, E::VESPRA, E::TLXFRIEND, E::TLXCIRCLE, E::TLXG, E::IVOGC, E::COPY_LINK>(
        L, {"IVO", "VESPRA", "TLXFRIEND", "TLXCIRCLE", "TLXG", "IVOGC", "COPY_LINK"});
}

void RekkonAPI_SDKConfigWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::SDKConfig;
    RegisterEnum<E::None, E::EnableTLXMiniAppShare>(L, {"None", "EnableTLXMiniAppShare"});
}

void RekkonAPI_TimeStampPriorityWrap::Register(lunex::LuaState& L) {
    using E = RekkonAPI::TimeStampPriority;
    RegisterEnum<E::None, E::Level_1, E::Level_2, E::Level_3, E::Level_4, E::Level_5>(
        L, {"None", "Level_1", "Level_2", "Level_3", "Level_4", "Level_5"});
}

void RekkonAPI_TimeStampWrap::Register(lunex::LuaState& L) {
    L.OpenClass(lunex::RecordInfo<TimeStamp>::Type());
    // The arguments follow the field order of the record: title, priority, start, end. A start of
    // 1000 and an end of 6000 describe a stretch of five seconds.
    L.AddFunction("New", lunex::Ctor<TimeStamp, lunex::Args<std::string, RekkonAPI::TimeStampPriority, std::int64_t,
                                                            std::int64_t>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("title", lunex::Getter<&TimeStamp::title>, lunex::Setter<&TimeStamp::title>);
    L.AddVariable("priority", lunex::Getter<&TimeStamp::priority>, lunex::Setter<&TimeStamp::priority>);
    L.AddVariable("startTime", lunex::Getter<&TimeStamp::startTime>, lunex::Setter<&TimeStamp::startTime>);
    L.AddVariable("endTime", lunex::Getter<&TimeStamp::endTime>, lunex::Setter<&TimeStamp::endTime>);
    L.CloseClass();
}

void RekkonAPI_Singleton_RekkonWrap::Register(lunex::LuaState& L) { RegisterSingleton<Rekkon>(L); }

void RekkonAPI_Singleton_RekkonAPI_EventRouterWrap::Register(lunex::LuaState& L) { RegisterSingleton<EventRouter>(L); }

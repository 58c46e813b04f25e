/*
 * Exposes the Tessaly facade to scripts as one class. Small free functions adapt facade calls to
 * plain signatures that the lunex templates can bind, and Register attaches them under their
 * script names between OpenClass and CloseClass. Simple calls forward their arguments as they
 * come. Two places do more: the asset count table is built by hand on the Lua stack, and
 * CallLuaFunction filters values in both directions because they cross between two Lua states.
 */
#include "activity/TessalyWrap.h"

#include <string>

#include "activity/RemoteConfig.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "lunex/StringDictionary.h"
#include "lunex/Value.h"
#include "lunex/Wrap.h"

namespace {

using com::quorrel::tessaly::Tessaly;
using com::quorrel::tessaly::TessalySettings;
using T = Tessaly;

// Returned by reference, so no copy of the facade is made on the way to the script property.
T& Instance() { return T::Instance(); }

// The leading self is the facade object the script makes the call on; the parameters after it are
// the script's arguments in the same order. The functions below follow this pattern.
void Init(T& self, engine::Vector2 referenceResolution, bool isProductEnvironment, const std::string& rootName) {
    self.Init(referenceResolution, isProductEnvironment, rootName);
}
void InitDelegate(T& self) { self.InitDelegate(); }
engine::SceneObject* GetPanelRoot(T& self) { return self.GetPanelRoot(); }
engine::SceneObject* GetSceneNode(T& self) { return self.GetSceneNode(); }
void SetFont(T& self, engine::Font* font) { self.SetFont(font); }
// The two forms have distinct names because a template argument needs one unambiguous function
// address. Register joins them again under the single script name GetStatus.
std::string GetStatus1(T& self, const std::string& group) { return self.GetStatus(group); }
std::string GetStatus2(T& self, const std::string& group, const std::string& functionSwitch) {
    return self.GetStatus(group, functionSwitch);
}
void Report(T& self, const std::string& content, int id, int type) { self.Report(content, id, type); }
// Passes no id on, so what the facade does without one applies; the two-argument form below lets
// the script choose it.
void ReportError1(T& self, const std::string& error) { self.ReportError(error); }
void ReportError2(T& self, const std::string& error, int id) { self.ReportError(error, id); }

void SetUserData(T& self, const std::shared_ptr<lunex::StringDictionary>& data) { self.SetUserData(data); }
// Scripts see the player's data as the text-to-text dictionary it is.
std::shared_ptr<lunex::StringDictionary> GetUserData(T& self) { return self.GetUserData(); }

void RefreshUserDataTokens(T& self) { self.RefreshUserDataTokens(); }
void ReconnectRemoteConfigBroker(T& self) { self.ReconnectRemoteConfigBroker(); }
std::shared_ptr<com::quorrel::tessaly::RemoteConfig> GetRemoteConfig(T& self) { return self.GetRemoteConfig(); }
void LoadProgramAsset(T& self, const std::string& group) { self.LoadProgramAsset(group); }
bool IsProgramAssetReady(T& self, const std::string& group) { return self.IsProgramAssetReady(group); }

// Static: a script table of pool key → reference count.
int GetAssetReferenceCountDict(lua_State* L) {
    // The function gets the bare lua_State and so checks the argument count itself. Even one
    // explicit nil makes n = 1 and throws, and so does a call with a colon, which passes the
    // receiver as an argument.
    if (const int n = lua_gettop(L); n != 0) throw lunex::LuaException(lunex::detail::CountMessage(n));
    const auto counts = Tessaly::GetAssetReferenceCountDict();
    // No array slots and one hash slot per key, so the table need not grow while it is filled.
    // With no counts the script still gets an empty table, not nil.
    lua_createtable(L, 0, static_cast<int>(counts.size()));
    for (const auto& [key, count] : counts) {
        // Lua makes its own copy of the bytes, so the key need not outlive this call. Passing the
        // length keeps a key with embedded zero bytes whole.
        lua_pushlstring(L, key.data(), key.size());
        lua_pushinteger(L, count);
        // With the value at -1 and the key at -2, the table sits at -3. The call stores the pair
        // and pops both, which leaves the table on top for the next round.
        lua_rawset(L, -3);
    }
    // The number of results: the finished table, now on top of the stack.
    return 1;
}

void SetPanelParent(T& self, const std::string& panelName, engine::SceneObject* parent) {
    self.SetPanelParent(panelName, parent);
}
// Functions, tables and other script references belong to one state: they cross between the game's
// and the module's states as nil.
lunex::Value Portable(const lunex::Value& v) {
    // A table is dropped whole, so plain data inside it does not cross either. A kind added later
    // would fall into the default branch and pass unchanged; one that refers to a state has to be
    // listed with the others.
    switch (v.GetKind()) {
        case lunex::Value::Kind::Function:
        case lunex::Value::Kind::Table:
        case lunex::Value::Kind::Other: return {};
        default: return v;
    }
}
lunex::Value CallLuaFunction(T& self, const std::string& functionName, const std::vector<lunex::Value>& args) {
    std::vector<lunex::Value> portable;
    portable.reserve(args.size());
    // Filtered values keep their positions: (5, a table, "a") becomes (5, nil, "a"), so the later
    // parameters do not shift.
    for (const lunex::Value& a : args) portable.push_back(Portable(a));
    // The result comes from the other state and needs the same filter as the arguments. An empty
    // optional, a call that gave no value, reaches the script as nil, just like a result that was
    // filtered out.
    const std::optional<lunex::Value> result = self.CallLuaFunction(functionName, portable);
    return result ? Portable(*result) : lunex::Value();
}
void GC(T& self) { self.GC(); }
void Logout(T& self) { self.Logout(); }

void CallGame(T& self, const std::string& json) { self.CallGame(json); }
void Do(T& self, const std::shared_ptr<lunex::StringDictionary>& command) { self.Do(command); }
void DoJson(T& self, const std::string& json) { self.DoJson(json); }
// The delegate is taken by value and moved on, which saves a second copy of the callable. The
// other delegate and callback setters below do the same.
void SetPlaySoundDelegate(T& self, T::PlaySoundDelegate d) { self.SetPlaySoundDelegate(std::move(d)); }
void PlaySound(T& self, const std::string& soundId) { self.PlaySound(soundId); }
void SetGetAccountTokenDelegate(T& self, T::GetAccountTokenDelegate d) { self.SetGetAccountTokenDelegate(std::move(d)); }
void SetGetCurrencyDelegate(T& self, T::GetCurrencyDelegate d) { self.SetGetCurrencyDelegate(std::move(d)); }
std::shared_ptr<lunex::StringDictionary> GetCurrency(T& self) { return self.GetCurrency(); }
void SetShowItemIconDelegate(T& self, T::ShowItemIconDelegate d) { self.SetShowItemIconDelegate(std::move(d)); }
void ShowItemIcon(T& self, engine::Image* image, std::uint32_t itemId) { self.ShowItemIcon(image, itemId); }
void SetJumpDelegate(T& self, T::JumpDelegate d) { self.SetJumpDelegate(std::move(d)); }
void Jump(T& self, const std::string& type, const std::string& content) { self.Jump(type, content); }
void SetShowItemTipsDelegate(T& self, T::ShowItemTipsDelegate d) { self.SetShowItemTipsDelegate(std::move(d)); }
void ShowItemTips(T& self, const std::string& path, std::uint32_t itemId) { self.ShowItemTips(path, itemId); }
void SetShowItemDelegate(T& self, T::ShowItemDelegate d) { self.SetShowItemDelegate(std::move(d)); }
engine::SceneObject* GetItemSceneNode(T& self, const std::string& itemDesc) { return self.GetItemSceneNode(itemDesc); }
void SetGameCallback(T& self, T::GameCallback d) { self.SetGameCallback(std::move(d)); }
void SetJsonGameCallback(T& self, T::JsonGameCallback d) { self.SetJsonGameCallback(std::move(d)); }

// The endpoint functions take no facade object. They ask the settings directly, so the answer
// follows the environment that is selected when the script calls.
int GetBrokerPort() { return TessalySettings::GetBrokerPort(); }
std::string GetBrokerAlternateIp1() { return TessalySettings::GetBrokerAlternateIp1(); }
std::string GetBrokerAlternateIp2() { return TessalySettings::GetBrokerAlternateIp2(); }

// The settings properties are the module's static switches, read and written through any facade.
bool IsDebug(T&) { return Tessaly::IsDebug(); }
// The unnamed first parameter only gives the function the shape of a property setter: receiver,
// then value.
void SetIsDebug(T&, bool v) { Tessaly::SetIsDebug(v); }
bool UseHttps(T&) { return Tessaly::UseHttps(); }
void SetUseHttps(T&, bool v) { Tessaly::SetUseHttps(v); }
bool PauseDownloading(T&) { return Tessaly::PauseDownloading(); }
void SetPauseDownloading(T&, bool v) { Tessaly::SetPauseDownloading(v); }
bool PauseSocketSending(T&) { return Tessaly::PauseSocketSending(); }
void SetPauseSocketSending(T&, bool v) { Tessaly::SetPauseSocketSending(v); }
// There is no matching getter, which is why Register binds EnableLogger with a null one.
void SetEnableLogger(T&, bool v) { Tessaly::SetEnableLogger(v); }

}  // namespace

// The quoted names are the contract with the scripts: a change to one still compiles and then
// breaks the scripts that use it. The C++ function names can change freely as long as the bindings
// here follow.
void com_quorrel_tessaly_TessalyWrap::Register(lunex::LuaState& L) {
    // Entries belong to this class until CloseClass, so a new function or property must be added
    // between the two calls.
    L.OpenClass(T::StaticType());
    // New constructs an object through the binding, whereas the Instance property further down
    // hands out the shared one.
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("Init", lunex::Fn<&Init>);
    L.AddFunction("GetPanelRoot", lunex::Fn<&GetPanelRoot>);
    L.AddFunction("GetSceneNode", lunex::Fn<&GetSceneNode>);
    L.AddFunction("SetPlaySoundDelegate", lunex::Fn<&SetPlaySoundDelegate>);
    L.AddFunction("PlaySound", lunex::Fn<&PlaySound>);
    L.AddFunction("SetGetAccountTokenDelegate", lunex::Fn<&SetGetAccountTokenDelegate>);
    L.AddFunction("SetGetCurrencyDelegate", lunex::Fn<&SetGetCurrencyDelegate>);
    L.AddFunction("GetCurrency", lunex::Fn<&GetCurrency>);
    L.AddFunction("SetShowItemIconDelegate", lunex::Fn<&SetShowItemIconDelegate>);
    L.AddFunction("ShowItemIcon", lunex::Fn<&ShowItemIcon>);
    L.AddFunction("SetJumpDelegate", lunex::Fn<&SetJumpDelegate>);
    L.AddFunction("Jump", lunex::Fn<&Jump>);
    L.AddFunction("SetShowItemTipsDelegate", lunex::Fn<&SetShowItemTipsDelegate>);
    L.AddFunction("ShowItemTips", lunex::Fn<&ShowItemTips>);
    L.AddFunction("SetShowItemDelegate", lunex::Fn<&SetShowItemDelegate>);
    L.AddFunction("GetItemSceneNode", lunex::Fn<&GetItemSceneNode>);
    L.AddFunction("SetGameCallback", lunex::Fn<&SetGameCallback>);
    L.AddFunction("SetJsonGameCallback", lunex::Fn<&SetJsonGameCallback>);
    L.AddFunction("CallGame", lunex::Fn<&CallGame>);
    // One script name serves both forms: a group alone goes to GetStatus1, a group with a function
    // switch to GetStatus2. The name is also a template argument and should be kept equal to the
    // first one.
    L.AddFunction("GetStatus", lunex::Overloads<T, "GetStatus", &GetStatus1, &GetStatus2>);
    L.AddFunction("SetUserData", lunex::Fn<&SetUserData>);
    L.AddFunction("GetUserData", lunex::Fn<&GetUserData>);
    L.AddFunction("RefreshUserDataTokens", lunex::Fn<&RefreshUserDataTokens>);
    L.AddFunction("ReconnectRemoteConfigBroker", lunex::Fn<&ReconnectRemoteConfigBroker>);
    L.AddFunction("LoadProgramAsset", lunex::Fn<&LoadProgramAsset>);
    L.AddFunction("IsProgramAssetReady", lunex::Fn<&IsProgramAssetReady>);
    L.AddFunction("GetRemoteConfig", lunex::Fn<&GetRemoteConfig>);
    L.AddFunction("GetBrokerPort", lunex::Fn<&GetBrokerPort>);
    L.AddFunction("GetBrokerAlternateIp1", lunex::Fn<&GetBrokerAlternateIp1>);
    L.AddFunction("GetBrokerAlternateIp2", lunex::Fn<&GetBrokerAlternateIp2>);
    L.AddFunction("SetFont", lunex::Fn<&SetFont>);
    L.AddFunction("Do", lunex::Fn<&Do>);
    L.AddFunction("DoJson", lunex::Fn<&DoJson>);
    // An error text alone goes to ReportError1, a text with an id to ReportError2.
    L.AddFunction("ReportError", lunex::Overloads<T, "ReportError", &ReportError1, &ReportError2>);
    L.AddFunction("Report", lunex::Fn<&Report>);
    // Needs RawFn instead of Fn, because the function works on the Lua stack itself and returns
    // its count of results.
    L.AddFunction("GetAssetReferenceCountDict", lunex::RawFn<&GetAssetReferenceCountDict>);
    L.AddFunction("InitDelegate", lunex::Fn<&InitDelegate>);
    L.AddFunction("SetPanelParent", lunex::Fn<&SetPanelParent>);
    L.AddFunction("CallLuaFunction", lunex::Fn<&CallLuaFunction>);
    L.AddFunction("GC", lunex::Fn<&GC>);
    L.AddFunction("Logout", lunex::Fn<&Logout>);
    // Lua looks up this metamethod for tostring(), so lunex::ToString decides how the object
    // prints.
    L.AddFunction("__tostring", lunex::ToString);

    // The null setter makes the property read-only: scripts cannot put another object in its
    // place.
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    // Write-only for scripts, as the getter is null.
    L.AddVariable("EnableLogger", nullptr, lunex::Setter<&SetEnableLogger>);
    L.AddVariable("PauseDownloading", lunex::Getter<&PauseDownloading>, lunex::Setter<&SetPauseDownloading>);
    L.AddVariable("PauseSocketSending", lunex::Getter<&PauseSocketSending>, lunex::Setter<&SetPauseSocketSending>);
    L.AddVariable("IsDebug", lunex::Getter<&IsDebug>, lunex::Setter<&SetIsDebug>);
    L.AddVariable("UseHttps", lunex::Getter<&UseHttps>, lunex::Setter<&SetUseHttps>);
    // Bound straight to the facade's own Version for reading and writing, without an adapter
    // function above.
    L.AddVariable("Version", lunex::Getter<&T::Version>, lunex::Setter<&T::Version>);
    L.CloseClass();
}

/*
 * Exposes the engine's application, screen, preferences, debug log, resources and scene calls to
 * Lua scripts. Each Register function opens a class or an enumeration on the LuaState, adds
 * members to it and closes it again, so an Add call belongs to whichever one is open at that
 * moment. The small functions in the unnamed namespace sit between the two sides: they give the
 * binding templates one plain function to point at and pass the call straight on to the engine. No
 * state is kept here; what a script sets is held by the engine classes.
 */
#include "bindings/EngineServicesWrap.h"

#include <memory>
#include <optional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/SceneObject.h"
#include "bindings/WrapHelpers.h"
#include "lunex/Wrap.h"

namespace {

using engine::Scene;
using engine::SceneManager;

// Tag types for classes that scripts use without an instance. They carry the dotted script name:
// the Register functions below hand StaticType() to OpenClass, and the Overloads templates take
// the same tag as the owner of the overloaded function.
KIV_STATIC_CLASS(ApplicationClass, "Engine.Application")
KIV_STATIC_CLASS(ScreenClass, "Engine.Screen")
KIV_STATIC_CLASS(PlayerPrefsClass, "Engine.PlayerPrefs")
KIV_STATIC_CLASS(DebugClass, "Engine.Debug")
KIV_STATIC_CLASS(ResourcesClass, "Engine.Resources")
KIV_STATIC_CLASS(SceneManagerClass, "Engine.SceneManagement.SceneManager")

// Quit() or Quit(exitCode).
int Quit(lua_State* L) {
    // lua_type does not convert, so the single argument must already be a Lua number: Quit("3")
    // and Quit(nil) are both refused, although lua_isnumber would accept the string. Quit() gives
    // n = 0 and passes.
    const int n = lua_gettop(L);
    if (n > 1 || (n == 1 && lua_type(L, 1) != LUA_TNUMBER)) lunex::Throw(L, "invalid arguments to method: Engine.Application.Quit");
    // Quit() exits with 0 and Quit(3) with 3. The check above has to come first, because
    // lua_tointeger yields 0 for a value it cannot convert, and a wrong argument would then look
    // like a normal exit.
    engine::Application::Quit(n == 1 ? static_cast<int>(lua_tointeger(L, 1)) : 0);
    return 0;
}

// Default arguments are not part of a function's type, so one function pointer cannot serve both
// GetString(key) and GetString(key, def). The forms ending in 1 leave the fallback value to
// PlayerPrefs; those ending in 2 pass the script's own.
std::string GetString1(std::string key) { return engine::PlayerPrefs::GetString(key); }
std::string GetString2(std::string key, std::string def) { return engine::PlayerPrefs::GetString(key, def); }
int GetInt1(std::string key) { return engine::PlayerPrefs::GetInt(key); }
int GetInt2(std::string key, int def) { return engine::PlayerPrefs::GetInt(key, def); }
float GetFloat1(std::string key) { return engine::PlayerPrefs::GetFloat(key); }
float GetFloat2(std::string key, float def) { return engine::PlayerPrefs::GetFloat(key, def); }
void SetString(std::string key, std::string v) { engine::PlayerPrefs::SetString(key, v); }
void SetInt(std::string key, int v) { engine::PlayerPrefs::SetInt(key, v); }
void SetFloat(std::string key, float v) { engine::PlayerPrefs::SetFloat(key, v); }
bool HasKey(std::string key) { return engine::PlayerPrefs::HasKey(key); }
void DeleteKey(std::string key) { engine::PlayerPrefs::DeleteKey(key); }
// The setters above do not call Save themselves; a script asks for it as a separate step.
void SavePrefs() { engine::PlayerPrefs::Save(); }

void Log(std::string m) { engine::Debug::Log(m); }
void LogWarning(std::string m) { engine::Debug::LogWarning(m); }
void LogError(std::string m) { engine::Debug::LogError(m); }
void LogAssertion(std::string m) { engine::Debug::LogAssertion(m); }

// The optional keeps "no text" apart from a text that is present but empty; returning a plain
// string would merge the two.
std::optional<std::string> LoadText(std::string name) { return engine::Resources::LoadText(name); }

bool SceneIsValid(const Scene& s) { return s.IsValid(); }
bool SceneIsLoaded(const Scene& s) { return s.isLoaded(); }
std::string SceneName(const Scene& s) { return s.name(); }
int SceneBuildIndex(const Scene& s) { return s.buildIndex(); }
int SceneHandle(const Scene& s) { return s.handle(); }
int SceneRootCount(const Scene& s) { return s.rootCount(); }
// Returned by value, so the list is a snapshot: objects added to the scene later do not appear in
// it. The pointers do not own the objects.
std::vector<engine::SceneObject*> SceneRoots(const Scene& s) { return s.GetRootObjects(); }
bool SceneEq(const Scene& a, const Scene& b) { return a == b; }

// Scenes by build index or by name.
bool LoadByIndex(int index) { return SceneManager::LoadScene(index); }
// The forms without a mode call the engine with one argument, so the engine and not this layer
// decides which mode they get.
bool LoadByIndexMode(int index, engine::LoadSceneMode mode) { return SceneManager::LoadScene(index, mode); }
bool LoadByName(std::string name) { return SceneManager::LoadScene(name); }
bool LoadByNameMode(std::string name, engine::LoadSceneMode mode) { return SceneManager::LoadScene(name, mode); }
// The operation is held by shared_ptr, so it stays alive as long as any holder keeps it, whether
// or not the engine has already let go of its own reference.
std::shared_ptr<engine::AsyncOperation> AsyncByIndex(int index) { return SceneManager::LoadSceneAsync(index); }
std::shared_ptr<engine::AsyncOperation> AsyncByIndexMode(int index, engine::LoadSceneMode mode) {
    return SceneManager::LoadSceneAsync(index, mode);
}
std::shared_ptr<engine::AsyncOperation> AsyncByName(std::string name) { return SceneManager::LoadSceneAsync(name); }
std::shared_ptr<engine::AsyncOperation> AsyncByNameMode(std::string name, engine::LoadSceneMode mode) {
    return SceneManager::LoadSceneAsync(name, mode);
}
bool UnloadByIndex(int index) { return SceneManager::UnloadScene(index); }
bool UnloadByName(std::string name) { return SceneManager::UnloadScene(name); }
// Shares its name with SceneManager::UnloadScene, but inside this function the qualified call
// reaches the engine's version, so it does not call itself.
bool UnloadScene(Scene scene) { return SceneManager::UnloadScene(scene); }
Scene GetSceneByName(std::string name) { return SceneManager::GetSceneByName(name); }

}  // namespace

void Engine_RuntimePlatformWrap::Register(lunex::LuaState& L) {
    using E = engine::RuntimePlatform;
    // Names and values are paired by hand here. A new enumerator stays unknown to scripts by name
    // until it gets its own AddVariable line between OpenEnum and CloseEnum.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("LinuxPlayer", lunex::EnumValue<E::LinuxPlayer>, nullptr);
    L.AddVariable("LinuxEditor", lunex::EnumValue<E::LinuxEditor>, nullptr);
    L.AddVariable("WindowsPlayer", lunex::EnumValue<E::WindowsPlayer>, nullptr);
    L.AddVariable("WindowsEditor", lunex::EnumValue<E::WindowsEditor>, nullptr);
    L.AddVariable("OSXPlayer", lunex::EnumValue<E::OSXPlayer>, nullptr);
    L.AddVariable("OSXEditor", lunex::EnumValue<E::OSXEditor>, nullptr);
    L.AddVariable("Android", lunex::EnumValue<E::Android>, nullptr);
    L.AddVariable("IPhonePlayer", lunex::EnumValue<E::IPhonePlayer>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    // Comes after CloseEnum and is separate from the script table: it registers the traits for the
    // C++ type E, so a new enumeration needs this call as well as its list of names.
    lunex::RegisterEnumTraits<E>();
}

void Engine_LogTypeWrap::Register(lunex::LuaState& L) {
    using E = engine::LogType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Error", lunex::EnumValue<E::Error>, nullptr);
    L.AddVariable("Assert", lunex::EnumValue<E::Assert>, nullptr);
    L.AddVariable("Warning", lunex::EnumValue<E::Warning>, nullptr);
    L.AddVariable("Log", lunex::EnumValue<E::Log>, nullptr);
    L.AddVariable("Exception", lunex::EnumValue<E::Exception>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Engine_ApplicationWrap::Register(lunex::LuaState& L) {
    using A = engine::Application;
    L.OpenClass(ApplicationClass::StaticType());
    // Bound with RawFn because Quit reads the Lua stack itself to tell no argument from one; the
    // exit code is optional.
    L.AddFunction("Quit", lunex::RawFn<&Quit>);
    L.AddVariable("platform", lunex::Getter<&A::platform>, nullptr);
    L.AddVariable("isMobilePlatform", lunex::Getter<&A::isMobilePlatform>, nullptr);
    L.AddVariable("isEditor", lunex::Getter<&A::isEditor>, nullptr);
    L.AddVariable("isPlaying", lunex::Getter<&A::isPlaying>, nullptr);
    L.AddVariable("isDebugBuild", lunex::Getter<&A::isDebugBuild>, nullptr);
    L.AddVariable("dataPath", lunex::Getter<&A::dataPath>, nullptr);
    L.AddVariable("persistentDataPath", lunex::Getter<&A::persistentDataPath>, nullptr);
    L.AddVariable("temporaryCachePath", lunex::Getter<&A::temporaryCachePath>, nullptr);
    L.AddVariable("streamingAssetsPath", lunex::Getter<&A::streamingAssetsPath>, nullptr);
    // Of the application's properties only this one and sleepTimeout are given a setter; the
    // others pass nullptr in that place.
    L.AddVariable("targetFrameRate", lunex::Getter<&A::targetFrameRate>, lunex::Setter<&A::SetTargetFrameRate>);
    L.AddVariable("sleepTimeout", lunex::Getter<&A::sleepTimeout>, lunex::Setter<&A::SetSleepTimeout>);
    L.CloseClass();
}

void Engine_ScreenWrap::Register(lunex::LuaState& L) {
    using S = engine::Screen;
    L.OpenClass(ScreenClass::StaticType());
    // The cast names the exact signature (int, int), so the template argument stays unambiguous
    // when SetResolution has further overloads. Scripts get just this form.
    L.AddFunction("SetResolution", lunex::Fn<static_cast<void (*)(int, int)>(&S::SetResolution)>);
    L.AddVariable("width", lunex::Getter<&S::width>, nullptr);
    L.AddVariable("height", lunex::Getter<&S::height>, nullptr);
    L.CloseClass();
}

void Engine_PlayerPrefsWrap::Register(lunex::LuaState& L) {
    using P = engine::PlayerPrefs;
    L.OpenClass(PlayerPrefsClass::StaticType());
    // The two forms differ in argument count: GetString("k") goes to GetString1 and GetString("k",
    // "x") to GetString2.
    L.AddFunction("GetString", lunex::Overloads<PlayerPrefsClass, "GetString", &GetString1, &GetString2>);
    L.AddFunction("GetInt", lunex::Overloads<PlayerPrefsClass, "GetInt", &GetInt1, &GetInt2>);
    L.AddFunction("GetFloat", lunex::Overloads<PlayerPrefsClass, "GetFloat", &GetFloat1, &GetFloat2>);
    L.AddFunction("SetString", lunex::Fn<&SetString>);
    L.AddFunction("SetInt", lunex::Fn<&SetInt>);
    L.AddFunction("SetFloat", lunex::Fn<&SetFloat>);
    L.AddFunction("HasKey", lunex::Fn<&HasKey>);
    L.AddFunction("DeleteKey", lunex::Fn<&DeleteKey>);
    L.AddFunction("DeleteAll", lunex::Fn<&P::DeleteAll>);
    L.AddFunction("Save", lunex::Fn<&SavePrefs>);
    L.CloseClass();
}

void Engine_DebugWrap::Register(lunex::LuaState& L) {
    L.OpenClass(DebugClass::StaticType());
    L.AddFunction("Log", lunex::Fn<&Log>);
    L.AddFunction("LogWarning", lunex::Fn<&LogWarning>);
    L.AddFunction("LogError", lunex::Fn<&LogError>);
    L.AddFunction("LogAssertion", lunex::Fn<&LogAssertion>);
    L.CloseClass();
}

void Engine_ResourcesWrap::Register(lunex::LuaState& L) {
    L.OpenClass(ResourcesClass::StaticType());
    L.AddFunction("LoadText", lunex::Fn<&LoadText>);
    L.AddFunction("UnloadUnusedAssets", lunex::Fn<&engine::Resources::UnloadUnusedAssets>);
    L.CloseClass();
}

void Engine_SceneManagement_LoadSceneModeWrap::Register(lunex::LuaState& L) {
    using E = engine::LoadSceneMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Single", lunex::EnumValue<E::Single>, nullptr);
    L.AddVariable("Additive", lunex::EnumValue<E::Additive>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Engine_SceneManagement_SceneWrap::Register(lunex::LuaState& L) {
    // Scene is registered as a record under RecordInfo, not as a static class. No New is added, so
    // scripts get their scenes from the SceneManager functions below.
    L.OpenClass(lunex::RecordInfo<Scene>::Type());
    L.AddFunction("IsValid", lunex::Fn<&SceneIsValid>);
    L.AddFunction("GetRootObjects", lunex::Fn<&SceneRoots>);
    // Without __eq Lua compares two userdata by identity, so two Scene records fetched separately
    // for the same scene would count as different. SceneEq compares them with the engine's own
    // operator.
    L.AddFunction("__eq", lunex::Fn<&SceneEq>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("isLoaded", lunex::Getter<&SceneIsLoaded>, nullptr);
    L.AddVariable("name", lunex::Getter<&SceneName>, nullptr);
    L.AddVariable("buildIndex", lunex::Getter<&SceneBuildIndex>, nullptr);
    L.AddVariable("handle", lunex::Getter<&SceneHandle>, nullptr);
    L.AddVariable("rootCount", lunex::Getter<&SceneRootCount>, nullptr);
    L.CloseClass();
}

void Engine_SceneManagement_SceneManagerWrap::Register(lunex::LuaState& L) {
    using M = SceneManager;
    L.OpenClass(SceneManagerClass::StaticType());
    // The index and name forms have the same argument counts, so only the type of the first
    // argument tells them apart: a number is a build index, a string a scene name. The second
    // argument, when given, is the load mode.
    L.AddFunction("LoadScene",
                  lunex::Overloads<SceneManagerClass, "LoadScene", &LoadByIndex, &LoadByName, &LoadByIndexMode, &LoadByNameMode>);
    L.AddFunction("LoadSceneAsync",
                  lunex::Overloads<SceneManagerClass, "LoadSceneAsync", &AsyncByIndex, &AsyncByName, &AsyncByIndexMode, &AsyncByNameMode>);
    // All three forms take one argument, and its type chooses between them: an index, a name or a
    // Scene record.
    L.AddFunction("UnloadScene", lunex::Overloads<SceneManagerClass, "UnloadScene", &UnloadByIndex, &UnloadByName, &UnloadScene>);
    L.AddFunction("GetActiveScene", lunex::Fn<&M::GetActiveScene>);
    L.AddFunction("SetActiveScene", lunex::Fn<&M::SetActiveScene>);
    L.AddFunction("GetSceneAt", lunex::Fn<&M::GetSceneAt>);
    L.AddFunction("GetSceneByName", lunex::Fn<&GetSceneByName>);
    L.AddFunction("GetSceneByBuildIndex", lunex::Fn<&M::GetSceneByBuildIndex>);
    L.AddVariable("sceneCount", lunex::Getter<&M::sceneCount>, nullptr);
    L.AddVariable("sceneCountInBuildSettings", lunex::Getter<&M::sceneCountInBuildSettings>, nullptr);
    L.CloseClass();
}

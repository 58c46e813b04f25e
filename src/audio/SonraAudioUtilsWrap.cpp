/*
 * Binds the path helpers to Lua. The free functions take owned strings and out holders where the
 * helpers take string views and references; GetGameConfigUrlType has no arguments and is bound
 * directly.
 */
#include "audio/SonraAudioUtilsWrap.h"

#include <string>

#include "lunex/Wrap.h"
#include "startup/GameConstWrap.h"

namespace {

using Kiv::SonraAudioUtils;
using T = SonraAudioUtils;

// The views made from these parameters are valid only during the call, which suffices because the
// helpers return owned strings.
std::vector<std::string> GetArgs(const std::string& fileName) { return T::GetArgs(fileName); }
// The helper writes straight into the holder's string, on a miss as well as on a match.
bool IsLanguageAsset(const std::string& fileName, lunex::Out<std::string> lang) { return T::IsLanguageAsset(fileName, lang.Get()); }
bool IsAudioOutAsset(const std::string& fileName) { return T::IsAudioOutAsset(fileName); }
std::string GetBankRelativePath(const std::string& bankName) { return T::GetBankRelativePath(bankName); }
bool IsLanguageEvent(const std::string& eventStr, lunex::Out<std::string> lang) { return T::IsLanguageEvent(eventStr, lang.Get()); }
std::string GetEventNameWithoutLanguage(const std::string& eventStr) { return T::GetEventNameWithoutLanguage(eventStr); }

}  // namespace

void Kiv_SonraAudioUtilsWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("GetGameConfigUrlType", lunex::Fn<&T::GetGameConfigUrlType>);
    L.AddFunction("GetArgs", lunex::Fn<&GetArgs>);
    L.AddFunction("IsLanguageAsset", lunex::Fn<&IsLanguageAsset>);
    L.AddFunction("IsAudioOutAsset", lunex::Fn<&IsAudioOutAsset>);
    L.AddFunction("GetBankRelativePath", lunex::Fn<&GetBankRelativePath>);
    L.AddFunction("IsLanguageEvent", lunex::Fn<&IsLanguageEvent>);
    L.AddFunction("GetEventNameWithoutLanguage", lunex::Fn<&GetEventNameWithoutLanguage>);
    // The helpers are static, so scripts can call them without creating an object.
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    // A null setter keeps both constants read-only for scripts.
    L.AddVariable("SPLIT_SYMBOL", lunex::Getter<&T::SPLIT_SYMBOL>, nullptr);
    L.AddVariable("AudioOutDirName", lunex::Getter<&T::AudioOutDirName>, nullptr);
    L.CloseClass();
}

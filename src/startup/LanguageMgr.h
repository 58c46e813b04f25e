// The language map: which asset paths ship a variant per language, and the mapping of an asset
// path to the current language's variant ("language/<name>/<path>") and back.
//
// The map file (a text resource) has one line per asset: the path, ':', and the language names
// separated by '|'. The scripts load it through Init and choose the current language; until then
// every path maps to itself. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"

namespace Framework {

// The language names, also the language folder names.
enum class EGameLanguageType : std::int32_t { zh = 0, ko = 1, tw = 2, xm = 3, jp = 4 };

class LanguageMgr : public Singleton<LanguageMgr> {
    KIV_TYPE(LanguageMgr, Singleton<LanguageMgr>, "Framework.LanguageMgr")

    // The folder that holds the language variants.
    static constexpr std::string_view LanguageRootDir = "language";

    // How Init reaches the resource registry: ask for `path` as a text resource (type 2, no asset
    // preloading) and call `done` with the load's success and text once the resource is finished,
    // before returning when it already is. The registry installs it; without one, Init answers
    // false at once and logs an error.
    using TextResourceRequest =
        std::function<void(const std::string& path, std::function<void(bool success, const std::string& text)> done)>;
    static void SetTextResourceRequest(TextResourceRequest request);

    // Stores the script function and table (replacing earlier ones) and loads the map file. The
    // function is called once when the file has loaded: (table, success) or (success).
    void Init(const std::string& configPath, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);
    // The completion of the map file's load: replaces the map (empty after a failed load), then
    // answers the stored function once. An error raised by the function reaches the caller.
    void OnLoaded(bool success, std::string_view text);

    bool CheckIsLanguageAsset(std::string_view langName, std::string_view assetPath) const;
    // "language/<languageTypeStrName>/<assetPath>", whether or not the map lists the path.
    std::string GetGameAssetPathWithLanguageTypeName(std::string_view languageTypeStrName,
                                                     std::string_view assetPath) const;
    // The current language's variant when the map lists it, else the path unchanged.
    std::string GetGameAssetPathCurLanguage(std::string_view assetPath) const;
    // The asset path of a variant path: "language/<name>/" removed; any other path unchanged.
    std::string GetResPathByRealPath(std::string_view realPath) const;

    void SetCurLanguageTypeName(std::string typeName) { curLanguageTypeName_ = std::move(typeName); }
    const std::string& curLanguageTypeName() const { return curLanguageTypeName_; }

    // The language list of a path, or null when the map does not list it.
    const std::vector<std::string>* LanguagesOf(std::string_view assetPath) const;

private:
    void ReadMap(std::string_view text);

    std::unordered_map<std::string, std::vector<std::string>> assetPathToLangs_;
    lunex::LuaFunctionPtr onDoneCallback_;
    lunex::LuaTablePtr onDoneCalltarget_;
    std::string curLanguageTypeName_ = "zh";
};

// The language names as the audio code reads them.
class LocalGameConfigLanguageProxyRT {
public:
    // "zh", "ko", "tw", "xm", "jp", in value order. Should the language enumeration be unknown to
    // the type registry: an error log line and "zh" alone.
    static std::vector<std::string> GetGameConfigLanguageTypeNames();
    // Finds the enumeration by its full name "Framework.EGameLanguageType" once and tells whether
    // it is known.
    static bool _Init();

private:
    static inline const engine::TypeInfo* _type = nullptr;
};

// "zh" ... "jp"; none for a value without a member.
std::optional<std::string> ToName(EGameLanguageType type);
// A member name (case-sensitive) or a decimal number; none for any other text.
std::optional<EGameLanguageType> ParseLanguageType(std::string_view text);

}  // namespace Framework

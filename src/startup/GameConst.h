// The build configuration: eight named settings that the package carries as a built-in text and
// that a copy in the persistent data folder may override, and the vocabulary they refer to (server
// environments, build branch names and their groups).
//
// Text form: items of key '=' value ';' with nothing between them, no escaping and no trimming.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Type.h"

namespace Framework {

// The server environment of the build. 3, 4 and 5 have no member but may be stored.
enum class EGameConfigUrlType : std::int32_t { Dev = 0, DisTest = 1, Dis = 2, DisQWFormalPre = 6 };

// "Dev", "DisTest", "Dis", "DisQWFormalPre"; the decimal number for a value without a member.
std::string ToString(EGameConfigUrlType type);

// A repeated key while reading the text form.
class DuplicateKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class GameConst : public engine::Typed {
    KIV_TYPE(GameConst, engine::Typed, "Framework.GameConst")

    static constexpr const char* GameConfigUrlType = "gameConfigUrlType";
    static constexpr const char* GameOpenHotUpdate = "gameOpenHotUpdate";
    static constexpr const char* GameLuaFromText = "gameLuaFromText";
    static constexpr const char* GameConfigBranchName = "gameConfigBranchName";
    static constexpr const char* GameConfigLanguageType = "gameConfigLanguageType";
    static constexpr const char* GameConfigSupportLanguageType = "gameConfigSupportLanguageType";
    static constexpr const char* NativeVersionCode = "nativeVersionCode";
    static constexpr const char* ForceReadLocalOnRelease = "forceReadLocalOnRelease";

    // Clears the set, then reads `content`. A repeated key raises DuplicateKeyError; the pairs
    // read before it stay.
    void Load(std::string_view content);
    // Every entry as key=value; in the order the keys were first added.
    std::string ToString() const;
    // Writes ToString() to `path` (UTF-8, no byte-order mark), creating the folder when missing.
    // Nothing happens in the editor. A failure is logged at error level and changes nothing.
    void Save(const std::string& path) const;

    // Typed reads: the default when the key is absent, 0 / false when its text does not parse.
    EGameConfigUrlType gameConfigUrlType() const;
    bool gameOpenHotUpdate() const;
    bool gameLuaFromText() const;
    std::string gameConfigBranchName() const;
    std::string gameConfigLanguageType() const;
    std::string gameConfigSupportLanguageType() const;
    std::int32_t nativeVersionCode() const;
    bool forceReadLocalOnRelease() const;

    // Typed writes, in memory only (the key's text is replaced, or appended when new).
    void SetGameConfigUrlType(EGameConfigUrlType value);
    void SetGameOpenHotUpdate(bool value);
    void SetGameLuaFromText(bool value);
    void SetGameConfigBranchName(std::string value);
    void SetGameConfigLanguageType(std::string value);
    void SetGameConfigSupportLanguageType(std::string value);
    void SetNativeVersionCode(std::int32_t value);
    void SetForceReadLocalOnRelease(bool value);

    // The raw text of a key, or none.
    std::optional<std::string> Get(std::string_view key) const;
    void Set(std::string_view key, std::string value);
    std::size_t Count() const { return entries_.size(); }

    // The readers behind the typed properties: decimal 32-bit integers and the words true/false in
    // any letter case, surrounding white space allowed.
    static std::optional<std::int32_t> ParseInt(std::string_view text);
    static std::optional<bool> ParseBool(std::string_view text);

private:
    bool ReadBool(const char* key, bool absent) const;
    void Add(std::string key, std::string value);

    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The build branch names.
class GameConfigBranchType : public engine::Typed {
    KIV_TYPE(GameConfigBranchType, engine::Typed, "Framework.GameConfigBranchType")

    static constexpr const char* Develop = "develop";
    static constexpr const char* Hotfix = "hotfix/1";
    static constexpr const char* ReleaseMonth1 = "release/month-1";
    static constexpr const char* ReleaseWeekly1 = "release/weekly-1";
    static constexpr const char* ReleaseWeekly2 = "release/weekly-2";
    static constexpr const char* Release1 = "release/1";
    static constexpr const char* TwDevelop = "tw/develop";
    static constexpr const char* TwMonth = "tw/month";
    static constexpr const char* TwWeekly = "tw/weekly";
    static constexpr const char* TwHotfix = "tw/hotfix";
    static constexpr const char* JpDevelop = "jp/develop";
    static constexpr const char* JpMonth = "jp/month";
    static constexpr const char* JpWeekly = "jp/weekly";
    static constexpr const char* JpHotfix = "jp/hotfix";
};

// The two branch groups.
class GameConfigBranchTypeHelper {
public:
    // The six mainland names, in the order develop, hotfix/1, release/month-1, release/weekly-1,
    // release/weekly-2, release/1.
    static const std::vector<std::string>& MianlandNames();
    static const std::vector<std::string>& TWNames();

    // Exact, case-sensitive membership. A null name raises std::invalid_argument.
    static bool isMianland(const char* name);
    static bool isMianland(std::string_view name);
    static bool isTW(const char* name);
    static bool isTW(std::string_view name);
};

}  // namespace Framework

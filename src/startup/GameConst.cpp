/*
 * Stores settings as text pairs and converts them to typed values on each read. The pairs sit in
 * entries_ in the order they were added, and index_ maps each key to its position there; Load and
 * Set both append through Add, which keeps the two in step. Typed setters write text that the
 * matching getters can parse, and Save puts the whole set on disk. The branch helpers at the end
 * are plain lookups in fixed name lists.
 */
#include "startup/GameConst.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/CLogger.h"
#include "core/StringUtil.h"
#include "engine/Application.h"
#include "startup/OSDef.h"

namespace Framework {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The size test has to come first: std::equal takes its length from a alone and would read
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // above 127 can be; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const char* BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

std::string ToString(EGameConfigUrlType type) {
    switch (type) {
        case EGameConfigUrlType::Dev: return "Dev";
        case EGameConfigUrlType::DisTest: return "DisTest";
        case EGameConfigUrlType::Dis: return "Dis";
        case EGameConfigUrlType::DisQWFormalPre: return "DisQWFormalPre";
    }
    // Reached for stored values that have no member, so 3 gives "3".
    return std::to_string(static_cast<std::int32_t>(type));
}

// --- GameConst ------------------------------------------------------------------------------

std::optional<std::int32_t> GameConst::ParseInt(std::string_view text) {
    // std::from_chars accepts neither leading white space nor a plus sign, so both are removed by
    // hand first.
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its plus and be read as -5.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Checking the end pointer rejects trailing text such as "12a"; the error code covers text
    // without digits and values out of range, such as 2147483648.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> GameConst::ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true")) return true;
    if (EqualsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

void GameConst::Load(std::string_view content) {
    entries_.clear();
    // Must be cleared together with entries_, or its positions would refer to pairs that are gone.
    index_.clear();
    if (content.empty()) return;
    for (const std::string& piece : StringUtil::SplitToStrings(content, ';')) {
        if (piece.empty()) continue;
        std::vector<std::string> parts = StringUtil::SplitToStrings(piece, '=');
        // "k=" splits into one piece plus an empty one, "=v" likewise; anything but exactly two
        // parts is no item.
        if (parts.size() != 2) continue;
        // Checked before Add, because emplace would keep the old position for a repeated key while
        // entries_ still grew by one.
        if (index_.count(parts[0]) != 0) {
            throw DuplicateKeyError("the key '" + parts[0] + "' is given twice");
        }
        Add(std::move(parts[0]), std::move(parts[1]));
    }
}

// Each pair ends with ';', the last one included: a=1 and b=2 give "a=1;b=2;", which Load reads
// back in the same order.
std::string GameConst::ToString() const {
    std::string out;
    for (const auto& [key, value] : entries_) {
        out += key;
        out += '=';
        out += value;
        out += ';';
    }
    return out;
}

void GameConst::Save(const std::string& path) const {
    if (OSDef::isEditor || engine::Application::isEditor()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            CLogger::LogError("GameConst.Save: cannot create the folder of " + path + ": " + ec.message());
            return;
        }
    }
    // Written beside the target and renamed over it, so a failed write never leaves a torn file.
    fs::path temp = target;
    // The suffix is appended to the full name, so GameConst.txt becomes GameConst.txt.tmp in the
    // same folder and the rename does not have to cross file systems.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        std::string text = ToString();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the test so that errors from the final flush show in the stream state. A
        // failed open sets that state too, so one test covers opening, writing and closing.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            CLogger::LogError("GameConst.Save: cannot write " + path);
            return;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // A separate code keeps the reason for the failed rename in ec for the log line below.
        std::error_code ignored;
        fs::remove(temp, ignored);
        CLogger::LogError("GameConst.Save: cannot write " + path + ": " + ec.message());
    }
}

std::optional<std::string> GameConst::Get(std::string_view key) const {
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return std::nullopt;
    return entries_[it->second].second;
}

void GameConst::Set(std::string_view key, std::string value) {
    auto it = index_.find(std::string(key));
    if (it != index_.end()) {
        // Replacing in place keeps the key's position, so index_ stays valid and ToString keeps
        // its order.
        entries_[it->second].second = std::move(value);
    } else {
        Add(std::string(key), std::move(value));
    }
}

// The key must not be present yet. The index is filled first, while entries_.size() is still the
// position the new pair will take and before key is moved from.
void GameConst::Add(std::string key, std::string value) {
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

// Separates a missing key from unreadable text: with absent set to true, a missing key gives true,
// but a stored "1" gives false because ParseBool knows only the two words.
bool GameConst::ReadBool(const char* key, bool absent) const {
    std::optional<std::string> text = Get(key);
    if (!text) return absent;
    return ParseBool(*text).value_or(false);
}

EGameConfigUrlType GameConst::gameConfigUrlType() const {
    std::optional<std::string> text = Get(GameConfigUrlType);
    if (!text) return EGameConfigUrlType::Dev;
    // The number is cast without a range check, so a stored 3 comes back as a value without a
    // member; unreadable text becomes 0, which is Dev.
    return static_cast<EGameConfigUrlType>(ParseInt(*text).value_or(0));
}
bool GameConst::gameOpenHotUpdate() const { return ReadBool(GameOpenHotUpdate, true); }
bool GameConst::gameLuaFromText() const { return ReadBool(GameLuaFromText, false); }
std::string GameConst::gameConfigBranchName() const { return Get(GameConfigBranchName).value_or("develop"); }
std::string GameConst::gameConfigLanguageType() const { return Get(GameConfigLanguageType).value_or("zh"); }
std::string GameConst::gameConfigSupportLanguageType() const {
    return Get(GameConfigSupportLanguageType).value_or("zh");
}
std::int32_t GameConst::nativeVersionCode() const {
    std::optional<std::string> text = Get(NativeVersionCode);
    // A missing key counts as version 1, unreadable text as 0, so the two compare as different
    // versions.
    if (!text) return 1;
    return ParseInt(*text).value_or(0);
}
bool GameConst::forceReadLocalOnRelease() const { return ReadBool(ForceReadLocalOnRelease, false); }

void GameConst::SetGameConfigUrlType(EGameConfigUrlType value) {
    Set(GameConfigUrlType, std::to_string(static_cast<std::int32_t>(value)));
}
void GameConst::SetGameOpenHotUpdate(bool value) { Set(GameOpenHotUpdate, BoolText(value)); }
void GameConst::SetGameLuaFromText(bool value) { Set(GameLuaFromText, BoolText(value)); }
void GameConst::SetGameConfigBranchName(std::string value) { Set(GameConfigBranchName, std::move(value)); }
void GameConst::SetGameConfigLanguageType(std::string value) { Set(GameConfigLanguageType, std::move(value)); }
void GameConst::SetGameConfigSupportLanguageType(std::string value) {
    Set(GameConfigSupportLanguageType, std::move(value));
}
void GameConst::SetNativeVersionCode(std::int32_t value) { Set(NativeVersionCode, std::to_string(value)); }
void GameConst::SetForceReadLocalOnRelease(bool value) { Set(ForceReadLocalOnRelease, BoolText(value)); }

// --- Branch groups --------------------------------------------------------------------------

const std::vector<std::string>& GameConfigBranchTypeHelper::MianlandNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        GameConfigBranchType::Develop,        GameConfigBranchType::Hotfix,
        GameConfigBranchType::ReleaseMonth1,  GameConfigBranchType::ReleaseWeekly1,
        GameConfigBranchType::ReleaseWeekly2, GameConfigBranchType::Release1,
    };
    return names;
}

const std::vector<std::string>& GameConfigBranchTypeHelper::TWNames() {
    static const std::vector<std::string> names = {
        GameConfigBranchType::TwDevelop,
        GameConfigBranchType::TwMonth,
        GameConfigBranchType::TwWeekly,
        GameConfigBranchType::TwHotfix,
    };
    return names;
}

bool GameConfigBranchTypeHelper::isMianland(std::string_view name) {
    const auto& names = MianlandNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// String literals choose this overload. The null test comes before the string_view is built, since
// building one from a null pointer is undefined, and the explicit conversion selects the other
// overload instead of calling this one again.
bool GameConfigBranchTypeHelper::isMianland(const char* name) {
    if (name == nullptr) throw std::invalid_argument("GameConfigBranchTypeHelper: the branch name is missing");
    return isMianland(std::string_view(name));
}

// The jp/ names are in neither list, so "jp/develop" gives false here and in isMianland.
bool GameConfigBranchTypeHelper::isTW(std::string_view name) {
    const auto& names = TWNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool GameConfigBranchTypeHelper::isTW(const char* name) {
    if (name == nullptr) throw std::invalid_argument("GameConfigBranchTypeHelper: the branch name is missing");
    return isTW(std::string_view(name));
}

}  // namespace Framework

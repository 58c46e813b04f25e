/*
 * Parses "key=value" settings into one process-wide table and derives from it the load mode and
 * the script-bundle switch for start-up. ChooseFromBuiltIn passes the built-in text and the editor
 * flag to Choose, which fills the table through Parse, reads it back through the getters and then
 * applies the rules for running inside or outside the editor. The public functions that touch the
 * table take one mutex, while Find and Store expect it to be held already.
 */
#include "resources/ResourceLoadMode.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "core/CLogger.h"

namespace Framework {

namespace {

// Not recursive, so code holding it must not call the parser's public functions. Choose takes no
// lock itself for this reason, and its parse and two reads are separate locked steps.
std::mutex g_mutex;
std::vector<std::pair<std::string, std::string>> g_setting;

// The pointer leads into g_setting, so it may be used only under the lock and until the table is
// next changed.
const std::string* Find(const std::string& key) {
    for (const auto& [k, v] : g_setting) {
        if (k == key) return &v;
    }
    return nullptr;
}

// Overwriting in place keeps a key at its old position, which ToString and Settings expose; a new
// key goes to the end.
void Store(const std::string& key, std::string value) {
    for (auto& [k, v] : g_setting) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    g_setting.emplace_back(key, std::move(value));
}

// N separators give N+1 parts, empty ones included: "a=1;" split at ';' gives "a=1" and "". The
// parts are views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

void ResourceLoadModeParser::Parse(std::string_view content) {
    std::lock_guard lock(g_mutex);
    g_setting.clear();
    if (content.empty()) return;
    for (std::string_view item : Split(content, ';')) {
        if (item.empty()) continue;
        const auto kv = Split(item, '=');
        // "a" gives one part and "a=b=c" three, so both are skipped; "a=" gives two and stores an
        // empty value.
        if (kv.size() != 2) continue;
        std::string key(kv[0]);
        if (Find(key) != nullptr) throw std::invalid_argument("the key '" + key + "' is given twice");
        g_setting.emplace_back(std::move(key), std::string(kv[1]));
    }
}

std::int32_t ResourceLoadModeParser::resLoadMode() {
    std::lock_guard lock(g_mutex);
    const std::string* v = Find(kResLoadModeKey);
    if (v == nullptr) return 0;
    std::int32_t out = 0;
    const char* end = v->data() + v->size();
    const auto [ptr, ec] = std::from_chars(v->data(), end, out);
    // The whole value must be a number: "2x" stops before the 'x' and yields 0, as do " 1" and a
    // value too large for 32 bits.
    return ec == std::errc() && ptr == end ? out : 0;
}

void ResourceLoadModeParser::SetResLoadMode(std::int32_t mode) {
    std::lock_guard lock(g_mutex);
    Store(kResLoadModeKey, std::to_string(mode));
}

bool ResourceLoadModeParser::isLuaBundle() {
    std::lock_guard lock(g_mutex);
    const std::string* v = Find(kIsLuaBundleKey);
    return v != nullptr && *v != "0";
}

void ResourceLoadModeParser::SetIsLuaBundle(bool value) {
    std::lock_guard lock(g_mutex);
    Store(kIsLuaBundleKey, value ? "1" : "0");
}

std::string ResourceLoadModeParser::ToString() {
    std::lock_guard lock(g_mutex);
    std::string out;
    for (const auto& [k, v] : g_setting) out += k + "=" + v + ";";
    return out;
}

std::vector<std::pair<std::string, std::string>> ResourceLoadModeParser::Settings() {
    std::lock_guard lock(g_mutex);
    return g_setting;
}

ResourceLoadModeParser::Choice ResourceLoadModeParser::Choose(const std::optional<std::string>& builtInText,
                                                              bool isEditor) {
    Choice choice;
    if (!builtInText) return choice;  // AssetBundle with script bundles
    try {
        Parse(*builtInText);
    } catch (const std::invalid_argument& e) {
        CLogger::LogError(kBuiltInName + ": " + e.what());
    }
    const std::int32_t written = resLoadMode();
    const bool luaBundle = isLuaBundle();
    std::int32_t mode = written;
    if (mode < 0 || mode > static_cast<std::int32_t>(ResourceLoadMode::RemoteAssetBundle)) {
        // A mode this client does not know would read bundles from places nothing checks.
        CLogger::LogError(kBuiltInName + ": unknown resLoadMode " + std::to_string(written) + "; using AssetBundle");
        mode = static_cast<std::int32_t>(ResourceLoadMode::AssetBundle);
    }
    // Outside the editor an absent or unreadable mode also arrives here as 0, so it too ends as
    // AssetBundle.
    if (!isEditor && mode == 0) mode = 1;
    choice.mode = static_cast<ResourceLoadMode>(mode);
    // "resLoadMode=1;isLuaBundle=0" gives false in the editor and true outside it.
    choice.isLuaBundle = choice.mode != ResourceLoadMode::Direct && (luaBundle || !isEditor);
    if (!isEditor && choice.mode == ResourceLoadMode::RemoteAssetBundle) {
        CLogger::LogError(kBuiltInName +
                          ": RemoteAssetBundle outside the editor: the script bundles would come from a remote root "
                          "that only the scripts can set, so the scripts never start");
    }
    return choice;
}

ResourceLoadModeParser::Choice ResourceLoadModeParser::ChooseFromBuiltIn() {
    return Choose(engine::Resources::LoadText(kBuiltInName), engine::Application::isEditor());
}

}  // namespace Framework

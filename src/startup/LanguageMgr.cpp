/*
 * Loads a map from asset paths to language names and uses it to turn an asset path into its
 * language variant and back. Init stores the script callback and hands the file request to an
 * installed function; the completion goes through OnLoaded, which rebuilds the map with ReadMap
 * and then answers the script. The path lookups read that map together with the current language
 * name. The request function is shared by the whole process and guarded by a lock, while the map
 * itself has none.
 */
#include "startup/LanguageMgr.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/CLogger.h"
#include "engine/Debug.h"
#include "startup/GameConst.h"
#include "startup/LanguageMgrWrap.h"

namespace Framework {

namespace {

std::mutex& RequestLock() {
    static std::mutex m;
    return m;
}
LanguageMgr::TextResourceRequest& Request() {
    static LanguageMgr::TextResourceRequest request;
    return request;
}

// Indexed by the enum's numeric value, so the order must match EGameLanguageType: value 2 is "tw"
// in both.
constexpr std::string_view kNames[] = {"zh", "ko", "tw", "xm", "jp"};

}  // namespace

// The range check comes before the indexing because an enum variable can hold a number without a
// member, for instance one that ParseLanguageType made from digits.
std::optional<std::string> ToName(EGameLanguageType type) {
    const auto v = static_cast<std::int32_t>(type);
    if (v < 0 || v >= static_cast<std::int32_t>(std::size(kNames))) return std::nullopt;
    return std::string(kNames[v]);
}

std::optional<EGameLanguageType> ParseLanguageType(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (text == kNames[i]) return static_cast<EGameLanguageType>(i);
    }
    // Numbers are not limited to the known members: "7" yields a value for which ToName returns
    // nullopt.
    if (std::optional<std::int32_t> n = GameConst::ParseInt(text)) return static_cast<EGameLanguageType>(*n);
    return std::nullopt;
}

void LanguageMgr::SetTextResourceRequest(TextResourceRequest request) {
    std::lock_guard lock(RequestLock());
    Request() = std::move(request);
}

void LanguageMgr::Init(const std::string& configPath, lunex::LuaFunctionPtr luaHandler,
                       lunex::LuaTablePtr luaHandlerTarget) {
    // The callback is stored before the request is made, because the request may complete before
    // it returns and OnLoaded then needs the callback already in place.
    onDoneCallback_ = std::move(luaHandler);
    onDoneCalltarget_ = std::move(luaHandlerTarget);
    TextResourceRequest request;
    {
        std::lock_guard lock(RequestLock());
        request = Request();
    }
    if (!request) {
        CLogger::LogError("LanguageMgr.Init: no resource registry to load " + configPath + " from");
        // A missing registry takes the same path as a failed load: the map is emptied and the
        // script still gets its answer.
        OnLoaded(false, {});
        return;
    }
    request(configPath, [](bool success, const std::string& text) { LanguageMgr::Instance().OnLoaded(success, text); });
}

// Adds to the map without clearing it; OnLoaded does that first. For example, "a.png:zh|ko" stores
// the names zh and ko under a.png, and "b.png:" stores an empty list, so b.png is listed but has
// no variant. When a path occurs twice, the later line replaces the earlier one.
void LanguageMgr::ReadMap(std::string_view text) {
    std::size_t lineNo = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos) {
            at = text.size();
        } else {
            at = end + 1;
            // A "\r\n" pair counts as one line break; otherwise the line numbers in the warnings
            // would run ahead of the file.
            if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        }
        ++lineNo;
        // The first colon ends the path, so a path can't contain one itself.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // No path and list to read: the line is skipped so that the rest of the map still
            // loads and the scripts still get their answer.
            if (!line.empty()) {
                CLogger::LogWarn("LanguageMgr: line " + std::to_string(lineNo) + " of the language map has no ':' and is skipped");
            }
            continue;
        }
        std::vector<std::string> langs;
        std::string_view list = line.substr(colon + 1);
        std::size_t from = 0;
        // The bound includes the end of the list because a trailing bar leaves from there: for
        // "zh|" the bar is at 2, from becomes 3, and the empty rest is dropped by the check below
        // before the loop breaks.
        while (from <= list.size()) {
            std::size_t bar = list.find('|', from);
            std::string_view name = list.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
            if (!name.empty()) langs.emplace_back(name);
            if (bar == std::string_view::npos) break;
            from = bar + 1;
        }
        assetPathToLangs_[std::string(line.substr(0, colon))] = std::move(langs);
    }
}

void LanguageMgr::OnLoaded(bool success, std::string_view text) {
    assetPathToLangs_.clear();
    if (success) ReadMap(text);
    // The callback leaves the members before it is invoked, so it is answered once, and a handler
    // that calls Init again doesn't have its new callback cleared afterwards.
    lunex::LuaFunctionPtr fn = std::move(onDoneCallback_);
    lunex::LuaTablePtr target = std::move(onDoneCalltarget_);
    onDoneCallback_.reset();
    onDoneCalltarget_.reset();
    if (!fn || !fn->IsAlive()) return;
    if (target && target->IsAlive()) {
        fn->Invoke<void>(target, success);
    } else {
        fn->Invoke<void>(success);
    }
}

// The returned pointer refers into the map and is valid only until the next OnLoaded clears it.
const std::vector<std::string>* LanguageMgr::LanguagesOf(std::string_view assetPath) const {
    auto it = assetPathToLangs_.find(std::string(assetPath));
    return it == assetPathToLangs_.end() ? nullptr : &it->second;
}

bool LanguageMgr::CheckIsLanguageAsset(std::string_view langName, std::string_view assetPath) const {
    const std::vector<std::string>* langs = LanguagesOf(assetPath);
    if (langs == nullptr) return false;
    for (const std::string& l : *langs) {
        if (l == langName) return true;
    }
    return false;
}

std::string LanguageMgr::GetGameAssetPathWithLanguageTypeName(std::string_view languageTypeStrName,
                                                              std::string_view assetPath) const {
    std::string out(LanguageRootDir);
    out += '/';
    out += languageTypeStrName;
    out += '/';
    out += assetPath;
    return out;
}

std::string LanguageMgr::GetGameAssetPathCurLanguage(std::string_view assetPath) const {
    if (CheckIsLanguageAsset(curLanguageTypeName_, assetPath)) {
        return GetGameAssetPathWithLanguageTypeName(curLanguageTypeName_, assetPath);
    }
    return std::string(assetPath);
}

// Undoes GetGameAssetPathWithLanguageTypeName without consulting the map. For
// "language/ko/ui/a.png" rootLen is 9, the next slash is at 11, and "ui/a.png" is returned.
// "language/a.png" has no slash after the root folder and comes back unchanged.
std::string LanguageMgr::GetResPathByRealPath(std::string_view realPath) const {
    // Only "language/" itself starts a variant path; "languages/x.png" is an ordinary asset.
    const std::size_t rootLen = LanguageRootDir.size() + 1;
    if (realPath.size() >= rootLen && realPath.substr(0, LanguageRootDir.size()) == LanguageRootDir &&
        realPath[LanguageRootDir.size()] == '/') {
        const std::size_t slash = realPath.find('/', rootLen);
        if (slash != std::string_view::npos) return std::string(realPath.substr(slash + 1));
    }
    return std::string(realPath);
}

// --- LocalGameConfigLanguageProxyRT ---------------------------------------------------------

bool LocalGameConfigLanguageProxyRT::_Init() {
    // A failed lookup leaves _type null, so the next call tries again; a found type is kept.
    if (_type == nullptr) {
        lunex::EnumInfo<EGameLanguageType>::Type();  // type information is made on first use
        _type = engine::TypeRegistry::Instance().Find("Framework.EGameLanguageType");
    }
    return _type != nullptr;
}

std::vector<std::string> LocalGameConfigLanguageProxyRT::GetGameConfigLanguageTypeNames() {
    if (!_Init()) {
        engine::Debug::LogError(
            "Please check you project, type: <Framework.EGameLanguageType> should be defined in your project!");
        return {"zh"};
    }
    return std::vector<std::string>(std::begin(kNames), std::end(kNames));
}

}  // namespace Framework

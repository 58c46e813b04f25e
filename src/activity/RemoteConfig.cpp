/*
 * Reads the server's JSON answer into switches, broker address, file list and file groups. Parse
 * works in that order and stops at the first problem: IsError marks a bad answer, IsEmpty one that
 * applies no rule, and some malformed values throw std::invalid_argument out of the constructor
 * instead. What was filled in before a stop stays, so callers must check both flags before using
 * the rest. Groups are resolved through the file list, which is why it is read first.
 */
#include "activity/RemoteConfig.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/ModuleJson.h"
#include "activity/TessalySettings.h"
#include "engine/Diagnostics.h"

namespace com::quorrel::tessaly {

namespace {

// Empty pieces are kept: "a,,b" gives three parts and an empty text gives one empty part. Callers
// rely on this to notice or skip blank items.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A decimal 32-bit integer with an optional sign and nothing else.
std::int32_t ParseDecimal(const std::string& text) {
    std::int32_t value = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Requiring ptr to reach the end refuses trailing text such as "12a" or "12 "; 2147483648
    // fails through ec as out of range.
    if (ec != std::errc() || ptr != end || begin == end) throw std::invalid_argument("not a decimal integer: " + text);
    return value;
}

// The general number conversion: integers, other numbers rounded to even, numeric strings,
// booleans; null is 0.
std::int32_t ToInt32(const Json& value) {
    if (value.is_null()) return 0;
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return ParseDecimal(value.get<std::string>());
    if (!value.is_number()) throw std::invalid_argument("not a number: " + value.dump());
    if (value.is_number_float()) {
        const double d = std::nearbyint(value.get<double>());
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. Before it, 2.5 has been rounded to 2 and 3.5 to 4.
        if (!(d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max())) {
            throw std::invalid_argument("number out of range: " + value.dump());
        }
        return static_cast<std::int32_t>(d);
    }
    // Unsigned values are checked on their own, because a very large one read as int64 could turn
    // negative and slip past the range test.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::invalid_argument("number out of range: " + value.dump());
        }
        return static_cast<std::int32_t>(u);
    }
    const auto i = value.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
        throw std::invalid_argument("number out of range: " + value.dump());
    }
    return static_cast<std::int32_t>(i);
}

// The fallback is for a missing key only: a key that is present but null gives 0. A missing
// isNetLog thus means on, a null one off.
std::int32_t IntOr(const Json& object, const char* key, std::int32_t fallback) {
    return object.contains(key) ? ToInt32(object[key]) : fallback;
}

// Values that are neither text nor null come back as their JSON text, so the number 7 reads as "7"
// and a boolean true as "true".
std::string Text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return ModuleJson::Serialize(value);
}

std::string TextOr(const Json& object, const char* key) { return object.contains(key) ? Text(object[key]) : ""; }

// The cache keeps a file under this name: only a plain file name may stand there.
bool IsPlainFileName(const std::string& name) {
    // The explicit length 3 keeps the NUL byte in the set of refused characters; without it the
    // string would end before it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Logs and perhaps reports, but does not stop the parse: the caller must set IsError and return
// itself.
void Fail(const std::string& message, bool report) {
    Logger::LogError(message);
    if (report) DelegateAggregator::ReportError(message, 0);
}

}  // namespace

std::string RemoteConfig::AssetInfo::ToString() const { return name + " " + url; }

RemoteConfig::RemoteConfig(const std::string& response) { Parse(response); }

// An unlisted switch is off. So is every switch when the total switch is off, because Parse then
// returns before reading them.
bool RemoteConfig::GetFunctionSwitch(const std::string& name) const {
    const auto it = functionSwitchDict.find(name);
    return it != functionSwitchDict.end() && it->second;
}

RemoteConfig::AssetInfoPtr RemoteConfig::GetAssetInfo(const std::string& name) const {
    const auto it = assetInfoDict.find(name);
    return it == assetInfoDict.end() ? nullptr : it->second;
}

void RemoteConfig::Parse(const std::string& text) {
    // A bare "{}" counts as an error; without this test it would have id 0 and be taken for an
    // answer with no matching rule.
    const std::optional<Json> parsed = text == "{}" ? std::nullopt : ModuleJson::Deserialize(text);
    if (!parsed || !parsed->is_object()) {
        IsError = true;
        return;
    }
    const Json& root = *parsed;
    // Sets the module-wide debug flag before the rule is checked, so it takes effect even if the
    // answer turns out empty or wrong. A missing field turns debug off.
    TessalySettings::IsDebug = IntOr(root, "isDebug", 0) == 1;

    ruleId = IntOr(root, "id", 0);
    if (ruleId == 0) {
        Logger::LogInfo("<color=#ff0000>没有匹配到任何规则</color>");
        IsEmpty = true;
        return;
    }
    remark = TextOr(root, "remark");
    // Only the value 1 turns the rule on; a missing field becomes -1 and so counts as off.
    totalSwitch = IntOr(root, "totalSwitch", -1) == 1;
    if (!totalSwitch) {
        Logger::LogInfo("<color=#ff0000>总量开关关闭，规则Id： " + std::to_string(ruleId) + remark + "</color>");
        IsEmpty = true;
        return;
    }

    for (const std::string& item : Split(TextOr(root, "function_switch"), ',')) {
        const std::vector<std::string> pieces = Split(item, ':');
        // "a:1,b:0" turns a on and b off. Items without exactly one colon are skipped, including
        // the single blank item of an empty field, but a value that is not a number throws.
        if (pieces.size() != 2) continue;
        functionSwitchDict[pieces[0]] = ParseDecimal(pieces[1]) == 1;
    }
    isNetLog = IntOr(root, "isNetLog", 1) == 1;
    netLogLevel = IntOr(root, "log_level", 0);
    isShowLogo = TextOr(root, "is_show_logo") == "true";
    brokerHost = TextOr(root, "ip");
    brokerPort = IntOr(root, "port", 0);
    if (brokerHost.empty() || brokerPort == 0) {
        Fail("Broker域名或端口配置错误，规则Id： " + std::to_string(ruleId), true);
        IsError = true;
        return;
    }
    brokerAlternateIp1 = TextOr(root, "cap_ip1");
    brokerAlternateIp2 = TextOr(root, "cap_ip2");
    // Missing alternate addresses only give a warning; the main host and port are enough to go on.
    if (brokerAlternateIp1.empty() || brokerAlternateIp2.empty()) Logger::LogWarning("Broker的备选IP1或IP2没有配置");

    // The file map.
    if (!root.contains("sourcelist")) {
        Fail("文件列表配置错误，未发现sourcelist字段", false);
        IsError = true;
        return;
    }
    const Json& sources = root["sourcelist"];
    if (!sources.is_object() || !sources.contains("count") || !sources.contains("list")) {
        Fail("文件列表配置错误，sourcelist字段中count或list不存在", false);
        IsError = true;
        return;
    }
    const Json& list = sources["list"];
    if (!list.is_array()) throw std::invalid_argument("sourcelist.list is not a list");
    // The stated count must match the list, so a list that lost or gained entries is refused as a
    // whole.
    if (static_cast<std::int64_t>(ToInt32(sources["count"])) != static_cast<std::int64_t>(list.size())) {
        Fail("文件列表配置错误，sourcelist字段中count值或list内容长度值不一致", false);
        IsError = true;
        return;
    }
    for (const Json& file : list) {
        if (!file.is_object()) throw std::invalid_argument("a sourcelist.list item is not an object");
        if (!file.contains("url") || !file.contains("luacmd5") || !file.contains("size")) {
            Fail("文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段不存在", true);
            IsError = true;
            return;
        }
        // Stricter than ToInt32: a size written as text, such as "12", throws here.
        if (!file["size"].is_number_integer()) throw std::invalid_argument("a file size is not an integer");
        auto info = std::make_shared<AssetInfo>();
        info->url = Text(file["url"]);
        // The name is whatever follows the last slash, or the whole URL without one:
        // "x/y/pack.bin" gives "pack.bin". A URL ending in a slash gives an empty name, which is
        // refused below.
        info->name = info->url.substr(info->url.rfind('/') == std::string::npos ? 0 : info->url.rfind('/') + 1);
        info->md5 = Text(file["luacmd5"]);
        const auto size = file["size"].get<std::int64_t>();
        // A size too big for 32 bits, such as 3000000000, becomes 0 and fails the check below.
        // That check also tests the 64-bit size, since -4294967295 would narrow to 1 and pass.
        info->size = size > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(size);
        if (!IsPlainFileName(info->name) || info->md5.empty() || size < 1 || info->size < 1 || info->url.empty()) {
            Fail("文件列表配置错误，sourcelist.list某一个文件的url，luacmd5，size字段内容不正确", true);
            IsError = true;
            return;
        }
        // Files are looked up by name alone, so two URLs ending in the same file name clash even
        // if their paths differ.
        if (assetInfoDict.contains(info->name)) {
            Fail("文件列表配置错误，sourcelist.list存在同名的资源配置信息, " + info->name, false);
            IsError = true;
            return;
        }
        assetInfoDict.emplace(info->name, std::move(info));
    }

    // The group map: a group may take in the groups to its left.
    const std::string dependency = TextOr(root, "dependency");
    if (dependency.empty()) {
        Fail("依赖文件列表字段dependecy内容不存在或内容为空", true);
        IsError = true;
        return;
    }
    // "base:a.bin,b.bin|shop:@base,c.bin" gives base two files and shop three: a.bin, b.bin and
    // c.bin.
    for (const std::string& part : Split(dependency, '|')) {
        const std::vector<std::string> pieces = Split(part, ':');
        if (pieces.size() != 2) {
            Fail("依赖文件列表字段dependecy内容中Group的内容格式配置错误", true);
            IsError = true;
            return;
        }
        std::vector<AssetInfoPtr> files;
        for (const std::string& item : Split(pieces[1], ',')) {
            if (item.starts_with('@')) {
                // Only groups already stored can be found, so a group naming itself or a later one
                // fails, and cycles cannot arise.
                const auto group = assetInfoListDict.find(item.substr(1));
                if (group == assetInfoListDict.end()) {
                    Fail("依赖文件列表字段dependecy内容中关于其他Group的依赖配置错误，被依赖的Group需要配置在右边", true);
                    IsError = true;
                    return;
                }
                // Copies the group's file pointers in place, so nothing is left to resolve later.
                // A file named both directly and through a group appears twice.
                files.insert(files.end(), group->second.begin(), group->second.end());
            } else {
                AssetInfoPtr file = GetAssetInfo(item);
                // A blank item, as from a trailing comma or a group with nothing after its colon,
                // matches no file and fails here too.
                if (!file) {
                    Fail("依赖文件列表字段dependecy内容中的文件名在sourcelist中不存在", true);
                    IsError = true;
                    return;
                }
                files.push_back(std::move(file));
            }
        }
        if (assetInfoListDict.contains(pieces[0])) {
            Fail("依赖文件列表字段dependecy内容中存在重复的GroupName", true);
            IsError = true;
            return;
        }
        assetInfoListDict.emplace(pieces[0], std::move(files));
        // Keeps the group names in the order in which the configuration lists them.
        groupOrder.push_back(pieces[0]);
    }

    // Only the script packages built for this process's word size stay.
    const char* other = engine::SystemInfo::Current().is64BitProcess ? "lua32" : "lua64";
    // Runs after all groups are resolved and trims only the groups; assetInfoDict still holds the
    // files for both word sizes. A group left with no files stays in the map.
    for (auto& [name, files] : assetInfoListDict) {
        // Goes from the back so that an erase moves only items already checked. The match is on
        // the whole URL, so a folder name containing the other tag also removes the file.
        for (std::size_t i = files.size(); i-- > 0;) {
            if (files[i]->url.find(other) != std::string::npos) files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace com::quorrel::tessaly

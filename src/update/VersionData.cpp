/*
 * Turns version texts into comparable numbers and the hot update's records into JSON text and
 * back. Each FromJson parses through ParseObject, fills a new record field by field and hands it
 * out only when every field was read, so a caller gets a whole record or none. Version texts go
 * through SplitAtDots and ParseVersionPiece. The cache list manager joins both parts: a version
 * value plus a set of lower-case names, loaded and saved as one record.
 */
#include "update/VersionData.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "update/BreakpointTransferMgr.h"
#include "update/JsonFields.h"

namespace Framework::HotUpdate {

using Download::Json;
using Download::ReadBool;
using Download::ReadInt;
using Download::ReadText;

namespace {

// Gives one piece more than there are dots and keeps empty ones: "1..3" becomes "1", "", "3", and
// an empty text one empty piece. The piece counts tested by both SetVersion methods rely on this.
std::vector<std::string> SplitAtDots(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return pieces;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold for bytes beyond
    // ASCII, hence the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text of a JSON value that must be an object; null (with the reason) when it is not.
const Json* ParseObject(const std::string& text, Json& storage, std::string* error) {
    // With exceptions switched off, bad text comes back as a discarded value instead of a throw.
    storage = Json::parse(text, nullptr, false);
    if (storage.is_discarded()) {
        if (error != nullptr) *error = "the text is not JSON";
        return nullptr;
    }
    if (!storage.is_object()) {
        if (error != nullptr) *error = storage.is_null() ? "the text holds no record" : "the text is not a JSON object";
        return nullptr;
    }
    // Points into the caller's storage, so that must outlive every use of the result.
    return &storage;
}

bool ReadTextArray(const Json& object, const char* key, std::vector<std::string>& out, std::string* error) {
    const auto it = object.find(key);
    // A missing or null key counts as success and leaves `out` at its present value.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not an array";
        return false;
    }
    // Collected aside, so a wrong item halfway through leaves `out` untouched.
    std::vector<std::string> values;
    for (const auto& item : *it) {
        if (item.is_null()) {
            // A null item becomes "" instead of being dropped, which keeps the positions of the
            // others.
            values.emplace_back();
        } else if (item.is_string()) {
            values.push_back(item.get<std::string>());
        } else {
            if (error != nullptr) *error = std::string("'") + key + "' holds a value that is not a text";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

}  // namespace

// Trims blanks, takes one optional sign, then accepts digits only: " -12 " gives -12, while "1a",
// "+" and "" give 0.
std::int32_t ParseVersionPiece(const std::string& piece) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && isBlank(piece[begin])) ++begin;
    while (end > begin && isBlank(piece[end - 1])) --end;
    bool negative = false;
    if (begin < end && (piece[begin] == '+' || piece[begin] == '-')) {
        negative = piece[begin] == '-';
        ++begin;
    }
    if (begin == end) return 0;
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = piece[i];
        if (c < '0' || c > '9') return 0;
        // The bound tested after each digit keeps value at 2147483648 or less, so the next
        // multiplication cannot overflow 64 bits. That one step above the 32-bit maximum is let
        // through for "-2147483648".
        value = value * 10 + (c - '0');
        // A number beyond the 32-bit range does not read as an integer.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return 0;
    }
    if (negative) value = -value;
    // The sign is known only now: 2147483648 is rejected here, -2147483648 passes.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

// The text is stored before it is split, so Version() returns it even when the numbers are not
// taken from it. Equals compares texts, so "1.02.0" and "1.2.0" differ although their numbers
// match.
void BaseVersionData::SetVersion(std::optional<std::string> version) {
    _version = std::move(version);
    if (!_version) {
        _major = _minor = _revision = 0;
        return;
    }
    const auto pieces = SplitAtDots(*_version);
    // Setting "2.0" after "1.4.7" changes the text but leaves the numbers at 1, 4, 7.
    if (pieces.size() < 3) return;
    _major = ParseVersionPiece(pieces[0]);
    _minor = ParseVersionPiece(pieces[1]);
    _revision = ParseVersionPiece(pieces[2]);
}

// Leaves a null text, not the "0.0.0" of a new object, so Equals tells the two apart although both
// have zero numbers.
void BaseVersionData::Clear() {
    _version.reset();
    _major = _minor = _revision = 0;
}

void BrivexVersionData::SetVersion(std::optional<std::string> version) {
    _version = std::move(version);
    if (!_version) {
        _major = _minor = _third = _revision = 0;
        return;
    }
    const auto pieces = SplitAtDots(*_version);
    // Stricter than the three-part version: "1.2.3.4.5" is not cut to four pieces but leaves the
    // numbers as they were.
    if (pieces.size() != 4) return;
    _major = ParseVersionPiece(pieces[0]);
    _minor = ParseVersionPiece(pieces[1]);
    _third = ParseVersionPiece(pieces[2]);
    _revision = ParseVersionPiece(pieces[3]);
}

void BrivexVersionData::Clear() {
    _version.reset();
    _major = _minor = _third = _revision = 0;
}

std::string ResponseVersionManifestData::ToJson() const {
    Json record = Json::object();
    record["version"] = version;
    record["zoneId"] = zoneId;
    record["review"] = review;
    record["loginUrl"] = loginUrl;
    record["force"] = force;
    return record.dump();
}

std::shared_ptr<ResponseVersionManifestData> ResponseVersionManifestData::FromJson(const std::string& text, std::string* error) {
    Json storage;
    const Json* object = ParseObject(text, storage, error);
    if (object == nullptr) return nullptr;
    auto record = std::make_shared<ResponseVersionManifestData>();
    // Reading stops at the first field that fails, so the reason in `error` belongs to that field.
    if (!ReadText(*object, "version", record->version, error) || !ReadInt(*object, "zoneId", record->zoneId, error) ||
        !ReadBool(*object, "review", record->review, error) || !ReadText(*object, "loginUrl", record->loginUrl, error) ||
        !ReadInt(*object, "force", record->force, error)) {
        return nullptr;
    }
    return record;
}

std::string ResponseProjectManifestData::ToJson() const {
    Json record = Json::object();
    record["appUrl"] = appUrl;
    record["assets"] = Download::FileListJson(assets);
    record["packageUrl"] = packageUrl;
    record["packageUrl_backup"] = packageUrl_backup;
    record["remoteManifestUrl"] = remoteManifestUrl;
    record["remoteVersionUrl"] = remoteVersionUrl;
    record["searchPaths"] = searchPaths;
    record["version"] = version;
    record["versionName"] = versionName;
    return record.dump();
}

std::shared_ptr<ResponseProjectManifestData> ResponseProjectManifestData::FromJson(const std::string& text, std::string* error) {
    Json storage;
    const Json* object = ParseObject(text, storage, error);
    if (object == nullptr) return nullptr;
    auto record = std::make_shared<ResponseProjectManifestData>();
    if (!ReadText(*object, "appUrl", record->appUrl, error) || !ReadText(*object, "packageUrl", record->packageUrl, error) ||
        !ReadText(*object, "packageUrl_backup", record->packageUrl_backup, error) ||
        !ReadText(*object, "remoteManifestUrl", record->remoteManifestUrl, error) ||
        !ReadText(*object, "remoteVersionUrl", record->remoteVersionUrl, error) ||
        !ReadTextArray(*object, "searchPaths", record->searchPaths, error) ||
        !ReadText(*object, "version", record->version, error) || !ReadText(*object, "versionName", record->versionName, error)) {
        return nullptr;
    }
    // Read apart from the text fields because the list has its own checks; a refused asset rejects
    // the whole manifest.
    if (!Download::ReadFileList(*object, "assets", record->assets, error)) return nullptr;
    return record;
}

// Parses before touching any member, so a failure keeps the earlier manifest and version together.
// The reason for a failure is not passed on.
bool RemoteVersionData::Init(const std::string& jsonStr) {
    auto manifest = ResponseProjectManifestData::FromJson(jsonStr);
    if (!manifest) return false;
    mainifestData = std::move(manifest);
    SetVersion(mainifestData->version);
    return true;
}

void RemoteVersionData::Clear() {
    BaseVersionData::Clear();
    mainifestData.reset();
}

std::string LocalCacheVersionData::ToJson() const {
    Json record = Json::object();
    record["version"] = version;
    record["fileNames"] = fileNames;
    return record.dump();
}

std::optional<LocalCacheVersionData> LocalCacheVersionData::FromJson(const std::string& text, std::string* error) {
    Json storage;
    const Json* object = ParseObject(text, storage, error);
    if (object == nullptr) return std::nullopt;
    LocalCacheVersionData record;
    if (!ReadText(*object, "version", record.version, error) || !ReadTextArray(*object, "fileNames", record.fileNames, error)) {
        return std::nullopt;
    }
    return record;
}

void LocalCacheVersionDataMgr::AddCacheFile(const std::string& fileName) { _cacheFileNames.insert(Lower(fileName)); }

// Replaces the whole list instead of merging into it, and only after the record was read in full.
bool LocalCacheVersionDataMgr::Init(const std::string& jsonStr, std::string* error) {
    auto record = LocalCacheVersionData::FromJson(jsonStr, error);
    if (!record) return false;
    _verData.SetVersion(record->version);
    _cacheFileNames = std::set<std::string>(record->fileNames.begin(), record->fileNames.end());
    return true;
}

// Lowers the query the way AddCacheFile lowers its names, so "UI/Main.ab" finds an entry added as
// "ui/main.ab".
bool LocalCacheVersionDataMgr::HasCache(const std::string& fileName) const { return _cacheFileNames.count(Lower(fileName)) != 0; }

// The set yields its names sorted and without duplicates, so equal lists give equal text whatever
// the order of adding.
std::string LocalCacheVersionDataMgr::ToJson() const {
    LocalCacheVersionData record;
    record.version = _verData.VersionText();
    record.fileNames.assign(_cacheFileNames.begin(), _cacheFileNames.end());
    return record.ToJson();
}

}  // namespace Framework::HotUpdate

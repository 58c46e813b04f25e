// Version values and the JSON records of the hot update: the three-part version of the own update
// path, the four-part version of the publisher update-service path, the version manifest (also the
// local version record and the built-in package version), the project manifest, and the local
// update-cache list with its file.
//
// Records are written as one JSON object, keys in field order, without white space, a null text
// as ""; reading ignores unknown keys and leaves missing ones at the values of a new record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "update/DownloadFileInfo.h"

namespace Framework::HotUpdate {

// "major.minor.revision". Setting the text splits it at every '.': fewer than three pieces keep
// the numbers; otherwise the first three pieces are read as decimal integers (blanks around and a
// leading sign allowed, anything else 0) and later pieces are ignored. A null text gives 0.0.0.
class BaseVersionData : public engine::Typed {
    KIV_TYPE(BaseVersionData, engine::Typed, "Framework.HotUpdate.BaseVersionData")

    BaseVersionData() = default;
    explicit BaseVersionData(std::optional<std::string> version) { SetVersion(std::move(version)); }

    const std::optional<std::string>& Version() const { return _version; }
    void SetVersion(std::optional<std::string> version);
    // The text, "" when null.
    std::string VersionText() const { return _version.value_or(std::string()); }
    virtual void Clear();
    bool Equals(const BaseVersionData& other) const { return _version == other._version; }

    std::int32_t Major() const { return _major; }
    std::int32_t Minor() const { return _minor; }
    std::int32_t Revision() const { return _revision; }

private:
    std::optional<std::string> _version = std::string("0.0.0");
    std::int32_t _major = 0;
    std::int32_t _minor = 0;
    std::int32_t _revision = 0;
};

// "major.minor.third.revision" of the update-service path: exactly four pieces set the numbers,
// any other count leaves them, a null text gives 0.0.0.0.
class BrivexVersionData : public engine::Typed {
    KIV_TYPE(BrivexVersionData, engine::Typed, "Framework.HotUpdate.BrivexVersionData")

    BrivexVersionData() = default;

    const std::optional<std::string>& Version() const { return _version; }
    void SetVersion(std::optional<std::string> version);
    void Clear();
    bool Equals(const BrivexVersionData& other) const { return _version == other._version; }

    std::int32_t Major() const { return _major; }
    std::int32_t Minor() const { return _minor; }
    std::int32_t Third() const { return _third; }
    std::int32_t Revision() const { return _revision; }

private:
    std::optional<std::string> _version = std::string("0.0.0.0");
    std::int32_t _major = 0;
    std::int32_t _minor = 0;
    std::int32_t _third = 0;
    std::int32_t _revision = 0;
};

// Reads the decimal integer of a version piece; 0 when the piece is not one.
std::int32_t ParseVersionPiece(const std::string& piece);

// The version manifest, the local version record and the built-in package version.
class ResponseVersionManifestData : public engine::Typed {
    KIV_TYPE(ResponseVersionManifestData, engine::Typed, "Framework.HotUpdate.ResponseVersionManifestData")

    std::string version;
    std::int32_t zoneId = 0;
    bool review = false;
    std::string loginUrl;
    std::int32_t force = 0;

    std::string ToJson() const;
    // Null for text that is not such a record (not JSON, not an object, a field of the wrong
    // type); `error` gets the reason.
    static std::shared_ptr<ResponseVersionManifestData> FromJson(const std::string& text, std::string* error = nullptr);
};

// The project manifest: every file of the hot update and where to fetch them.
class ResponseProjectManifestData : public engine::Typed {
    KIV_TYPE(ResponseProjectManifestData, engine::Typed, "Framework.HotUpdate.ResponseProjectManifestData")

    std::string appUrl;
    std::vector<Download::DownloadFileInfo> assets;
    std::string packageUrl;
    std::string packageUrl_backup;
    std::string remoteManifestUrl;
    std::string remoteVersionUrl;
    std::vector<std::string> searchPaths;
    std::string version;
    std::string versionName;

    std::string ToJson() const;
    // Null, with the reason, for text that is not such a record, and for one whose assets name a
    // path twice or a path that could leave the download and resource folders.
    static std::shared_ptr<ResponseProjectManifestData> FromJson(const std::string& text, std::string* error = nullptr);
};

// The version that a project manifest read from text brings. Only tests and tools make one.
class RemoteVersionData : public BaseVersionData {
    KIV_TYPE(RemoteVersionData, BaseVersionData, "Framework.HotUpdate.RemoteVersionData")

    // False (nothing changed) for text that is not a project manifest.
    bool Init(const std::string& jsonStr);
    void Clear() override;

    std::shared_ptr<ResponseProjectManifestData> mainifestData;
};

// The local cache version file: the version the installed files belong to and their names.
struct LocalCacheVersionData {
    std::string version;
    std::vector<std::string> fileNames;

    std::string ToJson() const;
    static std::optional<LocalCacheVersionData> FromJson(const std::string& text, std::string* error = nullptr);
};

// The local update-cache list in memory. Not locked: its owner (VersionMgr) guards it.
class LocalCacheVersionDataMgr {
public:
    const BaseVersionData& VersionData() const { return _verData; }
    BaseVersionData& VersionData() { return _verData; }
    // Adds the lower-case form of the name.
    void AddCacheFile(const std::string& fileName);
    // False, nothing changed, for text that is not a cache version record.
    bool Init(const std::string& jsonStr, std::string* error = nullptr);
    bool HasCache(const std::string& fileName) const;
    // Clears the version only; the names stay.
    void Clear() { _verData.Clear(); }
    std::string ToJson() const;
    const std::set<std::string>& CacheFileNames() const { return _cacheFileNames; }

private:
    BaseVersionData _verData;
    std::set<std::string> _cacheFileNames;
};

}  // namespace Framework::HotUpdate

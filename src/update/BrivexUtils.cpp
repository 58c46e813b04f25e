/*
 * Decides which resource version an update starts from by weighing the version saved on the device
 * against the one shipped in the package, and clears local files when the saved state cannot be
 * carried on. The saved record is JSON that SaveSourceVersion writes and a later GetSourceVersion
 * reads back; the package's versions come from built-in text resources. A record that cannot be
 * parsed is logged and then handled like a missing one.
 */
#include "update/BrivexUtils.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "engine/Resources.h"
#include "resources/BundleCache.h"
#include "resources/FileUtils.h"
#include "update/BrivexDateImp.h"
#include "update/BrivexFunction.h"
#include "update/HotUpdateDefs.h"
#include "update/VersionData.h"
#include "update/VersionMgr.h"

using Framework::CLogger;
using Framework::FileUtils;
using Framework::HotUpdate::BrivexVersionData;
using Framework::HotUpdate::ResponseVersionManifestData;

namespace {

namespace fs = std::filesystem;

// None means absent, not a regular file, or unreadable; just the last is logged. An empty file is
// not none: it gives an empty text, which then fails as JSON.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets the fail state without end-of-file, and that is what this test catches.
    if (!in.good() && !in.eof()) {
        CLogger::LogError("BrivexUtils - cannot read " + path);
        return std::nullopt;
    }
    return text;
}

std::string SavedVersionPath() { return BrivexUtils::Instance().getLocalSavePath() + BrivexUtils::kSourceVersionFile; }

// The version of a built-in version record; none when the package lacks it or it is unreadable
// (logged with `missingLine`).
std::optional<std::string> PackageVersion(const char* name, const std::string& missingLine) {
    const auto text = engine::Resources::LoadText(name);
    if (!text) {
        CLogger::LogError(missingLine);
        return std::nullopt;
    }
    std::string why;
    const auto record = ResponseVersionManifestData::FromJson(*text, &why);
    if (!record) {
        CLogger::LogError(std::string("BrivexUtils - the package file ") + name + " is unreadable (" + why + ")");
        return std::nullopt;
    }
    return record->version;
}

// An unset version becomes an empty text, so it can be logged and returned like a set one.
std::string TextOf(const BrivexVersionData& v) { return v.Version().value_or(""); }

}  // namespace

// The version is optional: {} and {"version":null} give a record with an empty version, while
// {"version":5} is refused. Parsing runs with exceptions off, so malformed text comes back as a
// discarded value.
std::shared_ptr<BrivexVersionManifestData> BrivexVersionManifestData::FromJson(const std::string& text, std::string* error) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        if (error != nullptr) *error = "not a JSON object";
        return nullptr;
    }
    auto record = std::make_shared<BrivexVersionManifestData>();
    const auto it = json.find("version");
    if (it != json.end() && !it->is_null()) {
        if (!it->is_string()) {
            if (error != nullptr) *error = "'version' is not a text";
            return nullptr;
        }
        record->version = it->get<std::string>();
    }
    return record;
}

// More than a getter: it may delete local files and rewrite the saved version, so call it before
// relying on anything in the resource folder.
std::string BrivexUtils::GetSourceVersion() {
    std::error_code ec;
    if (fs::exists(FileUtils::LocalResRootPath() + Framework::HotUpdate::HotUpdateDefs::kPackageVersionFile, ec)) {
        // The own update path ran here before: none of its files fit this path.
        DeleteAllLocal(false);
    }

    BrivexVersionData local;
    std::optional<std::string> saved = ReadWholeFile(SavedVersionPath());
    std::shared_ptr<BrivexVersionManifestData> savedRecord;
    if (saved) {
        std::string why;
        savedRecord = BrivexVersionManifestData::FromJson(*saved, &why);
        // Written only by this class: an unreadable one is a damaged file, taken as none.
        if (!savedRecord) CLogger::LogError("BrivexUtils - the saved resource version is unreadable (" + why + "), taken as missing");
    }
    if (savedRecord) {
        local.SetVersion(savedRecord->version);
        CLogger::Log("LocalSourceVersion:" + TextOf(local));
    } else {
        // With no usable record, nothing tells which version the local files belong to, so in-game
        // downloads go too.
        DeleteAllLocal(false);
    }

    BrivexVersionData package;
    if (auto text = PackageVersion(kSourceVersionFile, "缺少包资源版本文件：Resources/brivex_source_version.manifest!!!")) {
        package.SetVersion(*text);
    }
    CLogger::Log("PackageSourceVersion:" + TextOf(package));

    if (local.Major() == package.Major() && local.Minor() == package.Minor() && local.Third() == package.Third() &&
        local.Revision() >= package.Revision()) {
        return TextOf(local);
    }
    // Saving comes after the clean-up, so the deletion cannot take the new record with it. In-game
    // downloads survive this reset.
    DeleteAllLocal(true);
    SaveSourceVersion(TextOf(package));
    return TextOf(package);
}

std::string BrivexUtils::GetProgramVersion() {
    const auto version = PackageVersion(kPackageVersionFile, "缺少包应用版本文件：Resources/brivex_program_version.manifest!!!");
    if (!version) return "1.0.0.0";
    CLogger::Log("ProgramVersion:" + *version);
    return *version;
}

// A failed write is logged and not reported to the caller, so GetSourceVersion still returns the
// package version after one.
void BrivexUtils::SaveSourceVersion(const std::string& version) {
    ResponseVersionManifestData record;
    record.version = version;
    const std::string path = SavedVersionPath();
    try {
        FileUtils::CheckDirExistsForFile(path);
        FileUtils::WriteFile(record.ToJson(), path);
    } catch (const std::exception& e) {
        CLogger::LogError("BrivexUtils::SaveSourceVersion - cannot write " + path + ": " + e.what());
    }
}

// The bundle cache is cleared first in both modes, before the files on disk go.
void BrivexUtils::DeleteAllLocal(bool keepInGameUpdate) {
    Framework::BundleCache::Instance().ClearCache();
    const std::string dir = BrivexDateImp().GetUpdateSourceSavePath();
    if (!keepInGameUpdate) {
        FileUtils::DeleteDirectory(dir, true, nullptr, nullptr);
        return;
    }
    // Must stay a local that outlives the call below, which receives its two lists by address.
    const auto keep = Framework::HotUpdate::VersionMgr::InGameKeepList();
    FileUtils::DeleteDirectory(dir, false, &keep.dirs, &keep.files);
}

std::string BrivexUtils::getLocalSavePath() const { return FileUtils::LocalResRootPath() + kBrivexSourceSavePath; }

bool BrivexUtils::InstallApk(const std::string& path) { return Halvane::Brivex::BrivexFunction::InstallApk(path); }

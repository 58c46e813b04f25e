/*
 * Derives the module's folder paths from one cached root, creates the folders and deletes files
 * from them by age, by folder or by URL. The path getters go through GetTessalyRoot, so the first
 * one called fixes the root for the others. Initialize creates the folders before it scans them. A
 * file whose type or time cannot be read is passed over and the scan goes on.
 */
#include "activity/LocalDirectoryHelper.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "engine/Application.h"
#include "engine/WallClock.h"

namespace com::quorrel::tessaly {

namespace fs = std::filesystem;

namespace {

// Empty until GetTessalyRoot fills it; an empty value is what makes the path be computed.
std::optional<std::string>& Root() {
    static std::optional<std::string> root;
    return root;
}

std::string Join(const std::string& a, const char* b) { return (fs::path(a) / b).string(); }

// The file's last write time as UTC milliseconds since the epoch.
std::optional<std::int64_t> WriteTimeMs(const fs::path& file) {
    std::error_code ec;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    // The file clock may count from another epoch, so the time is converted before it is compared
    // with the UTC wall clock.
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
}

// Deletes only the regular files directly in the directory; subfolders and their contents stay.
void DeleteFilesIn(const std::string& directory) {
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        std::error_code fileError;
        if (entry.is_regular_file(fileError)) fs::remove(entry.path(), fileError);
    }
}

}  // namespace

std::string LocalDirectoryHelper::GetTessalyRoot() {
    if (!Root()) Root() = Join(TessalySettings::GetTemporaryCachePath(), "Tessaly");
    return *Root();
}

std::string LocalDirectoryHelper::GetProgramAssetFolderPath() { return Join(GetTessalyRoot(), "program"); }
std::string LocalDirectoryHelper::GetAssetFolderPath() { return Join(GetTessalyRoot(), "assets"); }
std::string LocalDirectoryHelper::GetCookieFolderPath() { return Join(GetTessalyRoot(), "cookies"); }
std::string LocalDirectoryHelper::GetLogFolderPath() { return Join(GetTessalyRoot(), "logs"); }
std::string LocalDirectoryHelper::GetSettingsFolderPath() { return Join(GetTessalyRoot(), "settings"); }
std::string LocalDirectoryHelper::GetProgramAssetMetaPath() { return Join(GetProgramAssetFolderPath(), "meta.txt"); }

std::string LocalDirectoryHelper::GetStreamingAssetsUrl() {
    return "file://" + engine::Application::streamingAssetsPath() + "/Tessaly";
}

bool LocalDirectoryHelper::IsStreamingAssetsExists(const std::string& name) {
    std::error_code ec;
    return fs::exists(engine::Application::streamingAssetsPath() + "/Tessaly/" + name, ec);
}

void LocalDirectoryHelper::Initialize() {
    CreateIfNotExists();
    DeleteExpiredAsset();
    DeleteExpiredCookie();
    DeleteExpiredLog();
}

void LocalDirectoryHelper::CreateIfNotExists() {
    for (const std::string& dir : {GetProgramAssetFolderPath(), GetAssetFolderPath(), GetCookieFolderPath(),
                                   GetLogFolderPath(), GetSettingsFolderPath()}) {
        // Fresh for each folder, so one failure is logged and the rest are still created. A folder
        // that already exists is no error.
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) Logger::LogError("cannot create the module folder " + dir + ": " + ec.message());
    }
}

void LocalDirectoryHelper::DeleteExpiredAsset() { DeleteExpiredAsset(GetAssetFolderPath()); }
void LocalDirectoryHelper::DeleteExpiredCookie() { DeleteExpiredAsset(GetCookieFolderPath()); }
void LocalDirectoryHelper::DeleteExpiredLog() { DeleteExpiredAsset(GetLogFolderPath()); }

void LocalDirectoryHelper::DeleteExpiredAsset(const std::string& directory) {
    const std::int64_t now = engine::WallClock::NowUtcMs();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) continue;
        const auto written = WriteTimeMs(entry.path());
        // A file of unknown age is kept.
        if (!written) continue;
        // There are 86400000 ms in a day: a file written 1296000000 ms ago is 15.0 days old and
        // goes, one of 14.9 days stays. A write time in the future gives a negative age and stays
        // too.
        const double ageDays = static_cast<double>(now - *written) / 86400000.0;
        if (ageDays >= EXPIRE_DAYS) {
            fs::remove(entry.path(), fileError);
            Logger::Log("删除过期文件： " + entry.path().string());
        }
    }
}

void LocalDirectoryHelper::DeleteDirectoryAssets(const std::string& directory) { DeleteFilesIn(directory); }
void LocalDirectoryHelper::DeleteCookies() { DeleteFilesIn(GetCookieFolderPath()); }

void LocalDirectoryHelper::Clean() {
    DeleteFilesIn(GetCookieFolderPath());
    DeleteFilesIn(GetLogFolderPath());
}

void LocalDirectoryHelper::DeleteAssetByUrl(std::string url) {
    for (std::size_t at; (at = url.find("file://")) != std::string::npos;) url.erase(at, 7);
    std::error_code ec;
    if (!fs::is_regular_file(url, ec)) return;
    // Only the module's own cached files: a URL that leads outside its tree deletes nothing.
    const fs::path file = fs::weakly_canonical(url, ec);
    const fs::path root = fs::weakly_canonical(GetTessalyRoot(), ec);
    // Compares whole path components, not characters. With root /c/Tessaly, the file
    // /c/Tessaly/assets/a.png uses up the root and is inside, while /c/Tessaly2/a.png differs at
    // the third component although the text begins alike.
    const auto inside = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (ec || inside.first != root.end()) {
        Logger::LogWarning("not deleted, outside the module's folder: " + url);
        return;
    }
    fs::remove(file, ec);
}

void LocalDirectoryHelper::ResetForTesting() { Root().reset(); }

}  // namespace com::quorrel::tessaly

// The activity module's folder tree under the persistent data folder: "Tessaly" with program,
// assets, cookies, logs and settings. Files older than 15 days expire from assets, cookies and logs
// at start-up (age measured on the wall clock against the file's last write time); program and
// settings never expire. Main thread only.
#pragma once

#include <string>

namespace com::quorrel::tessaly {

class LocalDirectoryHelper {
public:
    LocalDirectoryHelper() = delete;

    static constexpr int EXPIRE_DAYS = 15;

    // Creates the folders, then expires assets, cookies and logs (in that order).
    static void Initialize();
    static void CreateIfNotExists();

    // The root is computed on first use and kept for the run.
    static std::string GetTessalyRoot();
    static std::string GetProgramAssetFolderPath();
    static std::string GetAssetFolderPath();
    static std::string GetCookieFolderPath();
    static std::string GetLogFolderPath();
    static std::string GetSettingsFolderPath();
    static std::string GetProgramAssetMetaPath();
    static std::string GetStreamingAssetsUrl();
    static bool IsStreamingAssetsExists(const std::string& name);

    static void DeleteExpiredAsset();
    static void DeleteExpiredCookie();
    static void DeleteExpiredLog();
    static void DeleteExpiredAsset(const std::string& directory);
    static void DeleteDirectoryAssets(const std::string& directory);
    static void DeleteCookies();
    // Every file in cookies, then in logs (the log window's clean button).
    static void Clean();
    // Removes every "file://" from the URL and deletes that file when it exists.
    static void DeleteAssetByUrl(std::string url);

    // Tests: the root is computed again on next use.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly

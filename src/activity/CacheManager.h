// Which of the module's downloads are needed. Program assets (the files of an asset group of the
// remote configuration) live in the program folder under the last part of their URL, are checked
// against their digest and recorded in "meta.txt"; plain assets (any other URL the module's
// scripts ask for) live in the assets folder under the URL's 32-bit hash in "%08X", "-" and the
// URL's last part, without a check. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "activity/CacheLoader.h"
#include "activity/ModuleJson.h"

namespace com::quorrel::tessaly {

class CacheManager {
public:
    CacheManager() = delete;

    using GroupCallback = CacheLoader::GroupCallback;
    using UrlCallback = std::function<void(const std::string& url, bool ok)>;

    // Once per run: reads the record file and adds the download component to the module's scene
    // object.
    static void Initialize();
    static void SetProgramAssetProgressCallback(CacheLoader::StatusCallback callback);
    // Makes every program asset of the group present and valid, then calls back with the whole
    // list; ok is false when a file could not be fetched.
    static void LoadProgramAssetList(const std::string& group, const CacheLoader::AssetInfoList& list,
                                     GroupCallback callback);
    static bool IsProgramAssetExists(const std::string& name, const std::string& md5);
    static bool IsProgramAssetExists(const CacheLoader::AssetInfoList& list);
    static std::string GetCachedProgramAssetPath(const std::string& url);
    static std::string GetCachedProgramAssetUrl(const std::string& url);
    // Deletes the cached program asset of that name, if any.
    static void DeleteUnmatchCacheFile(const std::string& name);
    static void RefreshProgramAssetMeta(const std::string& name, std::int32_t size, const std::string& md5);
    static void WriteProgramAssetMeta();

    // A plain asset: at once when cached, else one download attempt.
    static void LoadAsset(const std::string& url, UrlCallback callback);
    static bool IsAssetExists(const std::string& url);
    static std::string GetCachedAssetPath(const std::string& url);
    static std::string GetCachedAssetUrl(const std::string& url);
    static void DeleteAsset(const std::string& url);
    static void Clear();

    // The file name of a cached plain asset: hash prefix, "-", the URL's last part.
    static std::string CachedAssetFileName(const std::string& url);
    // The URL's last path part, as a file name that stays inside its folder.
    static std::string LastUrlPart(const std::string& url);

    static const Json& ProgramAssetMeta();
    static bool IsMetaDirty();
    static CacheLoader* Loader();
    // Tests: back to the start of the run.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly

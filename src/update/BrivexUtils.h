// The local side of the publisher's update path: the resource version the service starts from,
// kept in the resource folder and reset whenever the package brings a different one; the package's
// program version; the clean-up of local files; and the hand-over of a downloaded package to the
// installer. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/Singleton.h"
#include "engine/Type.h"

// The saved resource-version record.
class BrivexVersionManifestData : public engine::Typed {
    KIV_TYPE(BrivexVersionManifestData, engine::Typed, "BrivexVersionManifestData")

    std::string version;

    // Null for text that is not such a record; `error` gets the reason.
    static std::shared_ptr<BrivexVersionManifestData> FromJson(const std::string& text, std::string* error = nullptr);
};

class BrivexUtils : public Framework::Singleton<BrivexUtils> {
    KIV_TYPE(BrivexUtils, Framework::Singleton<BrivexUtils>, "BrivexUtils")

    static constexpr const char* kPackageVersionFile = "brivex_program_version";
    static constexpr const char* kBrivexSourceSavePath = "";
    static constexpr const char* kSourceVersionFile = "brivex_source_version";

    // The resource version the service starts from. Files of the own update path, a missing saved
    // version, or a package version that differs from the saved one in its first three parts (or
    // is newer in the fourth) clear local files; the last also saves the package version.
    std::string GetSourceVersion();
    // The package's program version; "1.0.0.0" when the package has none.
    std::string GetProgramVersion();
    // Replaces the saved resource-version file.
    void SaveSourceVersion(const std::string& version);
    // Clears the bundle cache and the resource folder: everything, the folder included, or every
    // file but the in-game downloads' (folders stay).
    void DeleteAllLocal(bool keepInGameUpdate);
    std::string getLocalSavePath() const;
    // Hands a downloaded package to the installer; false without the running activity or when the
    // installer refuses it.
    bool InstallApk(const std::string& path);
};

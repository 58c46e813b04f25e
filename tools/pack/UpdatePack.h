// Hot-update sites: `kiv-pack update` turns a folder of changed resources into what a content
// server offers a client one version up: the files below "res/<version>/", their archives, and the
// version and project manifests of an application code below "manifest/<code>/". Manifest
// addresses name the server as "${SERVER}", which the content server fills in.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kivpack {

struct UpdatePackOptions {
    std::filesystem::path src;  // files relative to the package's platform folder; a folder whose
                                // name ends in ".zip" becomes a zip archive of its files
    std::filesystem::path out;  // the site folder
    std::string version;        // the version the update brings ("1.0.1")
    std::string appCode;        // the application code of the manifest addresses
    std::filesystem::path ingame;  // optional: files that scripts download in groups during play
};

struct UpdatePackResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> files;        // asset paths, in manifest order
    std::vector<std::string> ingameFiles;  // in-game asset paths, in manifest order
    long long totalBytes = 0;
};

// Writes res/<version>/..., manifest/<code>/version.manifest, version_v3.manifest,
// project_v2.manifest and project_v3.manifest; with `ingame`, also res/ingame/<version>/... and
// manifest/<code>/ingameupdate.manifest. Archives are byte-for-byte the same on every run.
UpdatePackResult BuildUpdateSite(const UpdatePackOptions& options);

// "kiv-pack update --src DIR --out DIR --version V --app-code CODE [--ingame DIR]"
int RunUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivpack

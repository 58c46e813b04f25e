// Path roots of the client's files and the small file helpers that the resource, update and audio
// code share.
//
// A resource lies in one of four places: inside the installed package ("jar:file://" +
// PackageResRootPath), in the persistent hot-update folder ("file://" + LocalResRootPath), on a
// resource server (RemoteResRootPath) or, in the editor's Direct mode, in the project folder
// (DirectRootPath). FullPathForFile picks the place for the registry's load mode.
//
// The roots are process-wide; they are set at start-up (Init) or by scripts on the main thread and
// read from any thread (download, unpack and file-move workers), so every access takes a lock and
// hands out a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "engine/Type.h"

namespace Framework {

// Whether a resource file has a hot-updated copy under FileUtils::LocalResRootPath(). The default
// answers from the file system; the hot-update side can install its own.
class ILocalCacheIndex {
public:
    virtual ~ILocalCacheIndex() = default;
    virtual bool IsLocalCacheFile(const std::string& file) const = 0;
};

// What path resolution needs of the copy of packaged files into the persistent folder: whether the
// copy has ended and whether a path is one of the copied files. The default knows of no copy.
class IObbCopyIndex {
public:
    virtual ~IObbCopyIndex() = default;
    virtual bool IsProcessFinish() const = 0;
    virtual bool IsPersistentObbFile(const std::string& path) const = 0;
};

class FileUtils : public Singleton<FileUtils> {
    KIV_TYPE(FileUtils, Singleton<FileUtils>, "Framework.FileUtils")

    // Constants.
    static inline const std::string DirectRootPath = "Assets/GameAssets/";
    static inline const std::string AssetRootInBundle = "assets/gameassets/";
    static inline const std::string LuaBundleRootDir = "luascripts";
    static inline const std::string LuaBundleRootDir_32 = "luascripts/32";
    static inline const std::string LuaBundleRootDir_64 = "luascripts/64";
    static inline const std::string LuaBytesRootDir = "luabytes";
    static inline const std::string LuaBytesRootDir_32 = "luabytes/32";
    static inline const std::string LuaBytesRootDir_64 = "luabytes/64";
    static inline const std::string LuaBytesExt = ".bytes";
    static inline const std::string ASSET_BUNDLE_EXTENSION = ".data";
    static inline const std::vector<std::string> Extension_Texture = {".jpg", ".png", ".tga", ".exr"};
    static inline const std::vector<std::string> Extension_Material = {".mat"};
    static inline const std::vector<std::string> Extension_SceneNode = {".fbx", ".prefab"};
    static inline const std::vector<std::string> Extension_Text = {".txt", ".xml"};
    static inline const std::vector<std::string> Extension_Animator = {".controller"};
    static inline const std::string Extension_SkeltaSkeletonData = "_skeletondata.asset";
    static inline const std::string LunexScripts_32 = "luascripts/32/lunex";
    static inline const std::string BootstrapScripts_32 = "luascripts/32/bootstrap";
    static inline const std::string LunexScriptsBundle_32 = "luascripts/32/lunex.data";
    static inline const std::string BootstrapScriptsBundle_32 = "luascripts/32/bootstrap.data";
    static inline const std::string LunexScripts_64 = "luascripts/64/lunex";
    static inline const std::string BootstrapScripts_64 = "luascripts/64/bootstrap";
    static inline const std::string LunexScriptsBundle_64 = "luascripts/64/lunex.data";
    static inline const std::string BootstrapScriptsBundle_64 = "luascripts/64/bootstrap.data";
    static inline const std::string LanguageRootDir = "language";

    // Roots (writable; empty until Init). RemoteResRootPath is none until set.
    static std::string StreamingAssetsPath();
    static std::string FILE_SYMBOL();
    static std::string OUTER_FILE_SYMBOL();
    static std::string PackageResRootPath();
    static std::string LocalResRootPath();
    static std::string LocalTempResRootPath();
    static std::string LocalTempResRootPath2();
    static std::optional<std::string> RemoteResRootPath();
    static void SetStreamingAssetsPath(std::string value);
    static void SetFILE_SYMBOL(std::string value);
    static void SetOUTER_FILE_SYMBOL(std::string value);
    static void SetPackageResRootPath(std::string value);
    static void SetLocalResRootPath(std::string value);
    static void SetLocalTempResRootPath(std::string value);
    static void SetLocalTempResRootPath2(std::string value);

    // Sets every root but the remote one from the application's folders and the platform name.
    // Idempotent.
    static void Init();

    // A resource server root: "/" is appended when missing, then the platform folder and "/".
    // Only roots that keep the fetched code and assets authentic are taken: "https://", a local
    // folder ("file://" or a plain path), or "http://" to a loopback host (development). Any other
    // root is refused with an error line and leaves the remote root as it was; returns false then.
    static bool SetRemoteResRootPath(std::string_view remoteResRoot);
    // Writes the remote root as it is (the script property); the same roots are refused.
    static bool AssignRemoteResRootPath(std::optional<std::string> root);
    // Whether a remote root is one that SetRemoteResRootPath takes; `why` gets the reason if not.
    static bool IsAllowedRemoteRoot(std::string_view root, std::string* why = nullptr);

    // Where a loader reads the resource from, for the registry's load mode.
    static std::string FullPathForFile(std::string_view resPath, int resType = 0);
    // The same as in AssetBundle mode: the hot-update copy when there is one, else the package.
    static std::string BundleModePathForFile(std::string_view resPath, int resType = 0);

    // AssetRootInBundle + resPath.
    static std::string GetAssetNameInBundle(std::string_view resPath);
    static std::string UnifyPath(std::string_view path);
    // From the last '.' of the whole path on, dot included; "" without one.
    static std::string GetFileExtention(std::string_view file);
    // The engine asset type for the file's extension, or null.
    static const engine::TypeInfo* GetAssetTypeByExtension(std::string_view file);

    // Paths that scripts marked as new locally.
    void SetLocalNew(const std::string& resPath);
    bool IsLocalNew(const std::string& resPath) const;

    // Folders and files. Failures throw (std::filesystem::filesystem_error, std::invalid_argument)
    // except where noted.
    static void CheckDirExists(const std::string& dir);
    // The folder part before the last '/'; nothing without a '/'.
    static void CheckDirExistsForFile(const std::string& file);
    static void DeleteDir(const std::string& dir);
    // A failure is logged and swallowed.
    static void DeleteFile(const std::string& file);
    // 0 when the file does not exist.
    static std::int64_t GetFileLength(const std::string& fullPath);
    // Replace mode writes a temporary file beside the target and renames it over the target, so a
    // failed write leaves the old file (or none), never a partial one. Append mode appends.
    static void WriteFile(std::span<const std::uint8_t> bytes, const std::string& fullPath, bool isAppend = false);
    static void WriteFile(std::string_view str, const std::string& fullPath, bool isAppend = false);
    // A name for a temporary file beside `fullPath`, unique in this process, for writing a file
    // whole before renaming it over its target.
    static std::string TempPathBeside(const std::string& fullPath);
    // Never overwrites: an existing destination file stops the copy with an error.
    static void CopyDirectory(const std::string& srcDir, const std::string& destDir);
    // Per-file and final deletion failures are logged and skipped.
    static void DeleteDirectory(const std::string& dir, bool deleteDirectory = true,
                                const std::vector<std::string>* ignoreDirs = nullptr,
                                const std::vector<std::string>* ignoreFiles = nullptr);

    // The hot-update and copy indexes path resolution consults (null restores the default).
    static void SetLocalCacheIndex(std::shared_ptr<const ILocalCacheIndex> index);
    static void SetObbCopyIndex(std::shared_ptr<const IObbCopyIndex> index);

    // Every root back to empty and the default indexes (between tests).
    static void ResetForTesting();

private:
    std::set<std::string> localNewFlags_;
};

}  // namespace Framework

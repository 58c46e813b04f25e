/*
 * Turns resource paths into addresses a loader can open, vets remote roots, and writes, copies and
 * deletes files. The path roots and two index objects live in one struct behind one mutex. Init
 * fills the local and package roots, which are empty strings until then, so it has to run before
 * paths are resolved. FullPathForFile branches on the registry's load mode, and its bundle branch
 * asks the indexes whether a file lies in the local folder or the package. Both WriteFile forms
 * end in WriteBytes, which replaces a file by way of a temporary one.
 */
#include "resources/FileUtils.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "engine/Application.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "resources/AssetBundleDependency.h"
#include "startup/OSDef.h"
#include "core/CLogger.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"

namespace fs = std::filesystem;

namespace Framework {

namespace {

// A hot-updated copy is any file under the local resource root, however it got there.
class FileSystemCacheIndex final : public ILocalCacheIndex {
public:
    bool IsLocalCacheFile(const std::string& file) const override {
        std::error_code ec;
        // A missing file, a folder of that name or a file system error all give false, and the
        // lookup moves on. Root and name are joined without a separator, so the root must end in
        // '/'.
        return fs::is_regular_file(FileUtils::LocalResRootPath() + file, ec);
    }
};

// Used while no other copy index is installed. Because IsProcessFinish is false,
// BundleModePathForFile stops there and does not ask about single files.
class NoObbCopy final : public IObbCopyIndex {
public:
    bool IsProcessFinish() const override { return false; }
    bool IsPersistentObbFile(const std::string&) const override { return false; }
};

// The state shared by all static members; read and write it with g_mutex held. The remote root is
// optional so that "not set" differs from an empty string, and a null index means the default is
// to be created on next use.
struct Roots {
    std::string streamingAssetsPath;
    std::string fileSymbol;
    std::string outerFileSymbol;
    std::string packageResRootPath;
    std::string localResRootPath;
    std::string localTempResRootPath;
    std::string localTempResRootPath2;
    std::optional<std::string> remoteResRootPath;
    std::shared_ptr<const ILocalCacheIndex> cacheIndex;
    std::shared_ptr<const IObbCopyIndex> obbIndex;
};

// Not recursive: code holding it must not call a root getter or setter, since those lock it again.
std::mutex g_mutex;
Roots g_roots;

// Creates the default index on first use, or after it was set to null. The caller gets its own
// shared pointer and queries it after the lock is gone. That matters because FileSystemCacheIndex
// calls LocalResRootPath, which takes the same mutex, and it keeps the index alive if another
// thread replaces it meanwhile.
std::shared_ptr<const ILocalCacheIndex> CacheIndex() {
    std::lock_guard lock(g_mutex);
    if (!g_roots.cacheIndex) g_roots.cacheIndex = std::make_shared<FileSystemCacheIndex>();
    return g_roots.cacheIndex;
}

// Works like CacheIndex, with NoObbCopy as the default.
std::shared_ptr<const IObbCopyIndex> ObbIndex() {
    std::lock_guard lock(g_mutex);
    if (!g_roots.obbIndex) g_roots.obbIndex = std::make_shared<NoObbCopy>();
    return g_roots.obbIndex;
}

// One locked read for all plain string roots, chosen by member pointer. The copy is made before
// the lock is released, so a caller holds no reference into a string that another thread may
// replace.
std::string Get(std::string Roots::*field) {
    std::lock_guard lock(g_mutex);
    return g_roots.*field;
}

void Set(std::string Roots::*field, std::string value) {
    std::lock_guard lock(g_mutex);
    g_roots.*field = std::move(value);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes; hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Just `s` is lowered, so `prefix` must be given in lower case or it cannot match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

bool Contains(const std::vector<std::string>& list, std::string_view ext) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

// The host of an http(s) address, without user information, port or brackets.
std::string HostOf(std::string_view url) {
    // Traced on "u@Host:8080/a": the path is cut off first, then everything up to the '@', then
    // the port, and "host" is left. "[::1]:80" gives "::1".
    const auto schemeEnd = url.find("://");
    std::string_view rest = schemeEnd == std::string_view::npos ? url : url.substr(schemeEnd + 3);
    // The authority has to be cut out before the '@' search; otherwise an '@' in the path or query
    // would move the start of the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is taken up to ']' and not up to the
    // first ':'. Without a closing bracket the host is empty.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        return close == std::string_view::npos ? std::string() : Lower(rest.substr(1, close - 1));
    }
    return Lower(rest.substr(0, rest.find(':')));
}

// Expects the lower-case, bracket-free form that HostOf returns. No name lookup is done:
// "localhost" and "::1" match as text, and the rest must be a full dotted 127 address.
bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 in dotted decimal, four parts of 0..255.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t i = 0;
    // The bound includes size() so that a trailing dot is seen as an empty last part and refused.
    // After the last part i becomes size() + 1, which ends the loop.
    while (i <= host.size()) {
        const std::size_t dot = std::min(host.find('.', i), host.size());
        const std::string_view part(host.data() + i, dot - i);
        // A name such as "127.example" fails here on its letters. The limit of three digits also
        // keeps std::stoi below from overflowing.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

// The part of a path before its last '/'; none without one.
std::optional<std::string> FolderOf(const std::string& file) {
    // "a/b.txt" gives "a", while "/b.txt" gives an empty string, which callers must tell apart
    // from no folder at all.
    const auto slash = file.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return file.substr(0, slash);
}

// Temporary files of this target left by an earlier process that stopped mid-write (killed, or the
// device lost power). Those of this process may belong to a write still running on another thread.
void RemoveStaleTemporaries(const std::string& fullPath) {
    // Relies on the name layout of TempPathBeside: target name, ".tmp-", process id, "-", counter.
    // Change both together.
    const fs::path target(fullPath);
    const std::string prefix = target.filename().string() + ".tmp-";
    const std::string own = prefix + std::to_string(::getpid()) + "-";
    // Errors are collected and dropped, because a failed clean-up should not stop the write that
    // follows.
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For target "a.data" in process 812, "a.data.tmp-77-3" goes on to the next check, while
        // "a.data.tmp-812-0" is left alone as this process's own.
        if (name.rfind(prefix, 0) != 0 || name.rfind(own, 0) == 0) continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        const auto digits = [](std::string_view t) {
            return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        // Both parts around the first dash must be digits, so a file that just shares the prefix,
        // such as "a.data.tmp-77-old", is kept.
        if (dash == std::string::npos || !digits(std::string_view(rest).substr(0, dash)) ||
            !digits(std::string_view(rest).substr(dash + 1))) {
            continue;
        }
        std::error_code removeError;
        if (it->is_regular_file(removeError)) fs::remove(it->path(), removeError);
    }
}

// Creates missing folders, then appends in place or replaces the whole file. Failures reach the
// caller as exceptions.
void WriteBytes(std::span<const std::uint8_t> bytes, const std::string& fullPath, bool isAppend) {
    const auto folder = FolderOf(fullPath);
    if (!folder) throw std::invalid_argument("WriteFile: the path has no folder: " + fullPath);
    // An empty folder means the file lies directly under "/", and there is nothing to create.
    if (!folder->empty()) fs::create_directories(*folder);
    auto writeAll = [&](const std::string& path, std::ios::openmode mode) {
        std::ofstream out(path, std::ios::binary | mode);
        if (!out) throw fs::filesystem_error("WriteFile: cannot open", fs::path(path), std::make_error_code(std::errc::io_error));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream buffers its output, so a full disk may show up only at flush or close. Both
        // results are checked before the write counts as done.
        out.flush();
        const bool ok = static_cast<bool>(out);
        out.close();
        if (!ok || out.fail()) {
            throw fs::filesystem_error("WriteFile: write failed", fs::path(path), std::make_error_code(std::errc::io_error));
        }
    };
    // Appending goes straight to the target, so a failure midway can leave part of the new bytes
    // in it.
    if (isAppend) {
        writeAll(fullPath, std::ios::app);
        return;
    }
    // Written beside the target and renamed over it: the target is never seen half-written.
    RemoveStaleTemporaries(fullPath);
    // The temporary file shares the target's folder and thereby normally its file system, which
    // rename needs.
    const std::string temp = FileUtils::TempPathBeside(fullPath);
    try {
        writeAll(temp, std::ios::trunc);
        fs::rename(temp, fullPath);
    } catch (...) {
        // The removal uses an error code so that its own failure cannot hide the exception being
        // rethrown.
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

}  // namespace

std::string FileUtils::StreamingAssetsPath() { return Get(&Roots::streamingAssetsPath); }
std::string FileUtils::FILE_SYMBOL() { return Get(&Roots::fileSymbol); }
std::string FileUtils::OUTER_FILE_SYMBOL() { return Get(&Roots::outerFileSymbol); }
std::string FileUtils::PackageResRootPath() { return Get(&Roots::packageResRootPath); }
std::string FileUtils::LocalResRootPath() { return Get(&Roots::localResRootPath); }
std::string FileUtils::LocalTempResRootPath() { return Get(&Roots::localTempResRootPath); }
std::string FileUtils::LocalTempResRootPath2() { return Get(&Roots::localTempResRootPath2); }
// Has its own locked read because Get takes pointers to plain string members and this one is
// optional.
std::optional<std::string> FileUtils::RemoteResRootPath() {
    std::lock_guard lock(g_mutex);
    return g_roots.remoteResRootPath;
}
void FileUtils::SetStreamingAssetsPath(std::string value) { Set(&Roots::streamingAssetsPath, std::move(value)); }
void FileUtils::SetFILE_SYMBOL(std::string value) { Set(&Roots::fileSymbol, std::move(value)); }
void FileUtils::SetOUTER_FILE_SYMBOL(std::string value) { Set(&Roots::outerFileSymbol, std::move(value)); }
// Stored as given. Resolution appends the file path directly, so a value without a trailing '/'
// would run folder and file name together; the same holds for the local root.
void FileUtils::SetPackageResRootPath(std::string value) { Set(&Roots::packageResRootPath, std::move(value)); }
void FileUtils::SetLocalResRootPath(std::string value) { Set(&Roots::localResRootPath, std::move(value)); }
void FileUtils::SetLocalTempResRootPath(std::string value) { Set(&Roots::localTempResRootPath, std::move(value)); }
void FileUtils::SetLocalTempResRootPath2(std::string value) { Set(&Roots::localTempResRootPath2, std::move(value)); }

void FileUtils::Init() {
    const std::string os = OSDef::RunOS;
    const std::string streaming = engine::Application::dataPath() + "!/assets/";
    const std::string local = engine::Application::persistentDataPath() + "/StreamingAssets/" + os + "/";
    // Taken after the engine calls, so that they do not run under the lock.
    std::lock_guard lock(g_mutex);
    g_roots.streamingAssetsPath = streaming;
    g_roots.fileSymbol = "jar:file://";
    g_roots.outerFileSymbol = "file://";
    g_roots.packageResRootPath = streaming + os + "/";
    g_roots.localResRootPath = local;
    g_roots.localTempResRootPath = local + "Temp/";
    g_roots.localTempResRootPath2 = local + "Temp2/";
}

// Decides by the text of the root alone, ignoring the case of the scheme. `why` may be null and is
// written just on refusal.
bool FileUtils::IsAllowedRemoteRoot(std::string_view root, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (root.empty()) return refuse("the root is empty");
    if (StartsWithNoCase(root, "https://")) {
        if (HostOf(root).empty()) return refuse("the address names no host");
        return true;
    }
    if (StartsWithNoCase(root, "http://")) {
        const std::string host = HostOf(root);
        if (IsLoopbackHost(host)) return true;
        return refuse("plain http is taken only from a loopback host, not from '" + host + "'");
    }
    if (StartsWithNoCase(root, "file://")) return true;
    // Any other scheme ("ftp://", "httpx://", "jar:") is refused; a bare path is a local folder.
    const auto colon = root.find(':');
    const auto slash = root.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        return refuse("the address scheme is not https, loopback http or file");
    }
    return true;
}

// On success "/srv/res" is stored as "/srv/res/" plus the platform name and '/'.
bool FileUtils::SetRemoteResRootPath(std::string_view remoteResRoot) {
    std::string root(remoteResRoot);
    if (root.empty() || root.back() != '/') root += '/';
    root += OSDef::RunOS + "/";
    std::string why;
    // The argument is tested, not the built root: an empty argument has already become "/" plus
    // the platform folder there and would pass as a local path.
    if (!IsAllowedRemoteRoot(remoteResRoot, &why)) {
        CLogger::LogError("SetRemoteResRootPath refused [" + std::string(remoteResRoot) + "]: " + why);
        return false;
    }
    std::lock_guard lock(g_mutex);
    g_roots.remoteResRootPath = std::move(root);
    return true;
}

// No value unsets the root without a check. Nothing is appended, so the caller supplies the
// platform folder and the trailing '/' that FullPathForFile depends on.
bool FileUtils::AssignRemoteResRootPath(std::optional<std::string> root) {
    std::string why;
    if (root && !IsAllowedRemoteRoot(*root, &why)) {
        CLogger::LogError("RemoteResRootPath refused [" + *root + "]: " + why);
        return false;
    }
    std::lock_guard lock(g_mutex);
    g_roots.remoteResRootPath = std::move(root);
    return true;
}

// In Direct mode the type is ignored and the path is used as it stands. In the other modes an
// ASSET_BUNDLE path is first turned into its bundle name. The remaining mode reads from the remote
// root and returns an empty string when none is set.
std::string FileUtils::FullPathForFile(std::string_view resPath, int resType) {
    const ResourceLoadMode mode = ResourceCache::Instance().resLoadMode();
    if (mode == ResourceLoadMode::Direct) return DirectRootPath + std::string(resPath);
    if (mode == ResourceLoadMode::AssetBundle) return BundleModePathForFile(resPath, resType);
    const std::string path = resType == ResourceType::ASSET_BUNDLE
                                 ? AssetBundleDependency::GetAssetBundleNameByAssetPath(resPath)
                                 : std::string(resPath);
    // Read once into a copy, so the test for a value and its later use agree even if another
    // thread changes the root.
    const auto remote = RemoteResRootPath();
    if (!remote) {
        CLogger::LogError("FullPathForFile[" + path + "]: no remote resource root is set");
        return {};
    }
    // A root that already is a file address is not given the scheme twice.
    if (StartsWithNoCase(*remote, "http") || StartsWithNoCase(*remote, "file://")) return *remote + path;
    return OUTER_FILE_SYMBOL() + *remote + path;
}

std::string FileUtils::BundleModePathForFile(std::string_view resPath, int resType) {
    const std::string path = resType == ResourceType::ASSET_BUNDLE
                                 ? AssetBundleDependency::GetAssetBundleNameByAssetPath(resPath)
                                 : std::string(resPath);
    // Looked at for every load, so a file an update has just installed is read from then on.
    bool local = CacheIndex()->IsLocalCacheFile(path);
    if (!local) {
        // Asked second, and for a single file just when the copy has finished; until then the
        // package is read.
        const auto obb = ObbIndex();
        local = obb->IsProcessFinish() && obb->IsPersistentObbFile(path);
    }
    // Scheme and root must switch together: the local folder holds plain files, the package holds
    // archive entries. Both indexes lead to the same local root.
    return local ? OUTER_FILE_SYMBOL() + LocalResRootPath() + path : FILE_SYMBOL() + PackageResRootPath() + path;
}

std::string FileUtils::GetAssetNameInBundle(std::string_view resPath) { return AssetRootInBundle + std::string(resPath); }

// Changes separators and nothing else; case, doubled slashes and ".." stay.
std::string FileUtils::UnifyPath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Keeps the case. A dot in a folder name counts too: "v1.2/readme" gives ".2/readme".
std::string FileUtils::GetFileExtention(std::string_view file) {
    const auto dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

const engine::TypeInfo* FileUtils::GetAssetTypeByExtension(std::string_view file) {
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    // The extension lists are lower case with the dot, so "Icon.PNG" becomes ".png" and yields
    // Texture2D.
    const std::string ext = Lower(file.substr(dot));
    if (Contains(Extension_SceneNode, ext)) return &engine::Prefab::StaticType();
    if (Contains(Extension_Material, ext)) return &engine::Material::StaticType();
    if (Contains(Extension_Texture, ext)) return &engine::Texture2D::StaticType();
    if (Contains(Extension_Text, ext)) return &engine::TextAsset::StaticType();
    // The engine's animation controller type, when it has one.
    if (Contains(Extension_Animator, ext)) return engine::TypeRegistry::Instance().Find("Engine.RuntimeAnimatorController");
    return nullptr;
}

// Paths are compared as exact text, so the spelling used here must be used in IsLocalNew too.
// Marking a path twice changes nothing.
void FileUtils::SetLocalNew(const std::string& resPath) { localNewFlags_.insert(resPath); }
bool FileUtils::IsLocalNew(const std::string& resPath) const { return localNewFlags_.count(resPath) != 0; }

void FileUtils::CheckDirExists(const std::string& dir) {
    if (!fs::exists(dir)) fs::create_directories(dir);
}

// "a/b/c.txt" makes sure "a/b" exists, parents included.
void FileUtils::CheckDirExistsForFile(const std::string& file) {
    const auto folder = FolderOf(file);
    if (folder && !folder->empty()) CheckDirExists(*folder);
}

void FileUtils::DeleteDir(const std::string& dir) {
    if (fs::exists(dir)) fs::remove_all(dir);
}

void FileUtils::DeleteFile(const std::string& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    // fs::remove returns false without an error when the file vanished after the check above,
    // hence the second message.
    if (!fs::remove(file, ec) || ec) {
        CLogger::LogError("DeleteFile [" + file + "] failed: " + (ec ? ec.message() : std::string("not removed")));
    }
}

std::int64_t FileUtils::GetFileLength(const std::string& fullPath) {
    if (!fs::exists(fullPath)) return 0;
    return static_cast<std::int64_t>(fs::file_size(fullPath));
}

void FileUtils::WriteFile(std::span<const std::uint8_t> bytes, const std::string& fullPath, bool isAppend) {
    WriteBytes(bytes, fullPath, isAppend);
}

// The process id separates processes and the atomic counter separates threads and calls. The first
// call in process 812 for "a.data" gives "a.data.tmp-812-0".
std::string FileUtils::TempPathBeside(const std::string& fullPath) {
    static std::atomic<unsigned> counter{0};
    return fullPath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// The characters are written as raw bytes, with no encoding or line-end conversion.
void FileUtils::WriteFile(std::string_view str, const std::string& fullPath, bool isAppend) {
    WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()), fullPath, isAppend);
}

void FileUtils::CopyDirectory(const std::string& srcDir, const std::string& destDir) {
    if (!fs::exists(destDir)) fs::create_directories(destDir);
    // Subfolders are noted and entered after the loop, so a level's files are copied before its
    // subfolders and its directory handle is closed before recursion.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(srcDir)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        } else if (entry.is_regular_file()) {
            // With copy_options::none an existing destination throws; files copied before that
            // stay.
            fs::copy_file(entry.path(), fs::path(destDir) / entry.path().filename(), fs::copy_options::none);
        }
    }
    for (const auto& folder : folders) {
        CopyDirectory(folder.string(), (fs::path(destDir) / folder.filename()).string());
    }
}

void FileUtils::DeleteDirectory(const std::string& dir, bool deleteDirectory, const std::vector<std::string>* ignoreDirs,
                                const std::vector<std::string>* ignoreFiles) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return;
    // The names are gathered first, because deleting entries during a directory walk leaves it
    // unspecified what the iterator still sees.
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // A separate error code keeps one unreadable entry from ending the walk; such an entry is
        // treated as a file.
        if (!it->is_directory(typeEc)) files.push_back(it->path().string());
    }
    // After a broken walk the files found so far are still processed.
    if (ec) CLogger::LogError("DeleteDirectory [" + dir + "]: " + ec.message());
    for (const auto& file : files) {
        const std::string unified = UnifyPath(file);
        bool keep = false;
        if (ignoreDirs != nullptr) {
            for (const auto& d : *ignoreDirs) {
                // Matches anywhere in the path as text: "Temp" also covers "a/Temp2/x". Ignored
                // files, by contrast, must equal the whole path, including the `dir` prefix it was
                // walked with.
                if (unified.find(UnifyPath(d)) != std::string::npos) {
                    CLogger::LogWarn("file is in [ignoreDir], keeps=====" + file);
                    keep = true;
                    break;
                }
            }
        }
        if (!keep && ignoreFiles != nullptr) {
            for (const auto& f : *ignoreFiles) {
                if (UnifyPath(f) == unified) {
                    CLogger::LogWarn("file is in [ignoreFiles], keeps=====" + file);
                    keep = true;
                    break;
                }
            }
        }
        if (keep) continue;
        std::error_code rmEc;
        fs::remove(file, rmEc);
        if (rmEc) CLogger::LogError("DeleteDirectory: " + file + ": " + rmEc.message());
    }
    // Without deleteDirectory the loop has removed files, and the folders remain.
    if (deleteDirectory) {
        std::error_code rmEc;
        fs::remove_all(dir, rmEc);
        if (rmEc) CLogger::LogError("DeleteDirectory: " + dir + ": " + rmEc.message());
    }
}

// Null makes the next CacheIndex call build the default. Lookups already running keep the index
// they fetched.
void FileUtils::SetLocalCacheIndex(std::shared_ptr<const ILocalCacheIndex> index) {
    std::lock_guard lock(g_mutex);
    g_roots.cacheIndex = std::move(index);
}

void FileUtils::SetObbCopyIndex(std::shared_ptr<const IObbCopyIndex> index) {
    std::lock_guard lock(g_mutex);
    g_roots.obbIndex = std::move(index);
}

void FileUtils::ResetForTesting() {
    std::lock_guard lock(g_mutex);
    // Also drops both indexes, so the defaults return on next use.
    g_roots = Roots{};
    if (Exists()) Instance().localNewFlags_.clear();
}

}  // namespace Framework

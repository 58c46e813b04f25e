/*
 * Builds an update site on disk: content files in a folder per version, and JSON manifests that
 * list them with MD5 and size. RunUpdate fills the options and calls BuildUpdateSite, which
 * validates them, loads all content into memory through Collect, writes it with Publish and then
 * writes the manifests. Collect turns folders named "*.zip" into archives by way of a temporary
 * file in the output folder. Input is read in full before old content is removed, and manifests
 * come after the files they list, so a failure in an earlier stage leaves the later stages' output
 * as it was.
 */
#include "pack/UpdatePack.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

namespace kivpack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateHelp =
    "usage: kiv-pack update --src DIR --out DIR --version V --app-code CODE [--ingame DIR]\n"
    "\n"
    "Builds a hot-update site for kiv-content-server from a folder of changed resources.\n"
    "  --src DIR        the files, by their paths below the package's platform folder\n"
    "                   (\"demo/greeting.txt\"); a folder named \"*.zip\" is packed as an archive\n"
    "  --out DIR        the site: res/<V>/ with the files, manifest/<CODE>/ with the version\n"
    "                   manifests (version.manifest, version_v3.manifest) and the project\n"
    "                   manifests (project_v2.manifest, project_v3.manifest)\n"
    "  --version V      the version the update brings (three numbers: 1.0.1)\n"
    "  --app-code CODE  the application code of the manifest addresses\n"
    "  --ingame DIR     files that scripts download in groups during play: res/ingame/<V>/ and\n"
    "                   manifest/<CODE>/ingameupdate.manifest (the same layout as --src)\n"
    "\n"
    "Serve it with: kiv-content-server --root DIR --backup DIR\n";

// A fixed time for archive entries, so that an archive is the same on every build.
constexpr time_t kEntryTime = 1577836800;  // 2020-01-01

// Replaces the contents of bytes. An empty file is a success with an empty string; false means
// that the file could not be opened or that reading broke off.
bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the stream below fails to open
    // and the function returns false.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// MD5 gives 16 bytes, so the result has 32 lower-case hex digits.
std::string Md5Hex(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA7 gives index 10, 'a', then index 7, '7'.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Goes by the name alone, so callers check that the path is a folder. The match is case-sensitive
// and needs at least one character before ".zip".
bool IsArchiveFolder(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
}

// Tests every component, so "a/.git/config" is hidden because of its middle part. The path must be
// relative to the folder being read: a dot folder above it, or a leading "..", would hide
// everything.
bool Hidden(const fs::path& relative) {
    for (const auto& part : relative) {
        if (!part.empty() && part.string().front() == '.') return true;
    }
    return false;
}

// The files below `folder`, relative, sorted, hidden entries skipped.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> out;
    // This walk does enter hidden folders; their files are dropped because Hidden sees the whole
    // relative path.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const fs::path relative = fs::relative(e.path(), folder);
        if (e.is_regular_file() && !Hidden(relative)) out.push_back(relative.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The archive of every file below `folder`, entries named by their paths below it.
std::optional<std::string> Archive(const fs::path& folder, const fs::path& scratch, std::string& error) {
    int err = 0;
    // ZIP_TRUNCATE discards whatever an interrupted run left in the scratch file, so no old
    // entries get into the new archive.
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (archive == nullptr) {
        error = "cannot create " + scratch.string();
        return std::nullopt;
    }
    // libzip reads the buffers only in zip_close, so they must live until then. Each string sits
    // behind its own pointer because a short string keeps its characters inside the object, and
    // these would move when the vector grows.
    std::vector<std::unique_ptr<std::string>> keep;
    for (const auto& name : FilesBelow(folder)) {
        auto bytes = std::make_unique<std::string>();
        if (!ReadFile(folder / name, *bytes)) {
            zip_discard(archive);
            error = "cannot read " + (folder / name).string();
            return std::nullopt;
        }
        // The last argument, 0, tells libzip not to free the buffer; it stays owned by keep.
        zip_source_t* src = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
        const zip_int64_t index = src == nullptr ? -1 : zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds. After a failure the source
            // is still ours to free, before the archive is discarded.
            if (src != nullptr) zip_source_free(src);
            zip_discard(archive);
            error = "cannot add " + name + " to the archive";
            return std::nullopt;
        }
        // With the fixed time and the sorted names, the same files give the same archive and so
        // the same MD5 in the manifest.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0);
        keep.push_back(std::move(bytes));
    }
    // This is where the archive is actually written. When zip_close fails the handle stays open,
    // so zip_discard has to release it.
    if (zip_close(archive) != 0) {
        error = "cannot write " + scratch.string();
        zip_discard(archive);
        return std::nullopt;
    }
    std::string bytes;
    const bool read = ReadFile(scratch, bytes);
    std::error_code ec;
    // Removed before the read result is checked, so the scratch file goes away on both outcomes.
    // Its removal is not essential to the result, so the error code is ignored.
    fs::remove(scratch, ec);
    if (!read) {
        error = "cannot read " + scratch.string();
        return std::nullopt;
    }
    return bytes;
}

// Accepts three runs of digits separated by dots, such as "1.0.1" or "10.2.33". The text becomes a
// folder name and part of the addresses, so no other characters may pass.
bool PlainVersion(const std::string& version) {
    int dots = 0;
    for (char c : version) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // The dot count is tested first, which keeps front() and back() from running on an empty
    // string. The remaining tests reject an empty number: ".1.2", "1.2." and "1..2" have two dots
    // or more but not three numbers.
    return dots == 2 && version.front() != '.' && version.back() != '.' && version.find("..") == std::string::npos;
}

// The code names a folder below "manifest" and appears in the addresses, so slashes and ".." are
// refused along with all characters outside the list.
bool PlainCode(const std::string& code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    }) && code.find("..") == std::string::npos;
}

// One file to publish, held in memory: its path below the version folder, with '/' separators, and
// its full contents.
struct Asset {
    std::string path;
    std::string bytes;
};

// The files below `src`: a plain file, or a whole folder named "*.zip" as one archive; sorted by
// path. Archives are built in `scratchDir`.
bool Collect(const fs::path& src, const fs::path& scratchDir, std::vector<Asset>& assets, std::string& error) {
    std::vector<std::string> plain;
    std::vector<std::string> archives;
    for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), src);
        if (Hidden(relative)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // The folder becomes one asset under its own path, "ui/icons.zip" for example, and is not
        // entered, or its files would be listed as plain assets too. A regular file with such a
        // name takes the other branch and is copied as it is.
        if (it->is_directory() && IsArchiveFolder(it->path())) {
            archives.push_back(relative.generic_string());
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            plain.push_back(relative.generic_string());
        }
    }
    for (const auto& path : plain) {
        Asset a{path, {}};
        if (!ReadFile(src / path, a.bytes)) {
            error = "cannot read " + (src / path).string();
            return false;
        }
        assets.push_back(std::move(a));
    }
    for (const auto& path : archives) {
        // The archives are built one after another, so they can share one scratch name. It starts
        // with a dot, so Hidden would skip it if the scratch folder lay below src.
        auto bytes = Archive(src / path, scratchDir / ".archive.tmp", error);
        if (!bytes) return false;
        assets.push_back({path, std::move(*bytes)});
    }
    // Plain files and archives were added as two groups; this sort merges them into one order,
    // which the manifest and the result then follow.
    std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.path < b.path; });
    return true;
}

// Writes the files below `res` (emptied first) and lists them as a manifest does.
bool Publish(const fs::path& res, const std::vector<Asset>& assets, nlohmann::json& list, UpdatePackResult& result, std::string& error) {
    std::error_code ec;
    // Files from an earlier build of the same version would otherwise stay in the folder without
    // being listed in the manifest.
    fs::remove_all(res, ec);
    for (const auto& a : assets) {
        // The largest size accepted is 2147483647 bytes, so each listed size fits a signed 32-bit
        // integer.
        if (a.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            error = a.path + " is too large";
            return false;
        }
        if (!WriteFile(res / a.path, a.bytes)) {
            error = "cannot write " + (res / a.path).string();
            return false;
        }
        // The JSON library reads a braced list of string-and-value pairs as an object, so each
        // push adds one object to the array. The MD5 and size come from the same bytes that were
        // just written.
        list.push_back({{"path", a.path}, {"md5", Md5Hex(a.bytes)}, {"size", a.bytes.size()}, {"ver", 1}});
        result.files.push_back(a.path);
        result.totalBytes += static_cast<long long>(a.bytes.size());
    }
    return true;
}

}  // namespace

UpdatePackResult BuildUpdateSite(const UpdatePackOptions& options) {
    UpdatePackResult result;
    // Returns a copy of result, so that each check can be a single return statement. Files and
    // bytes already counted by Publish stay in the copy; ok is what tells success from failure.
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        return result;
    };
    std::error_code ec;
    // These checks run before anything is created, so a bad argument leaves the disk unchanged.
    if (!fs::is_directory(options.src, ec)) return fail("not a folder: " + options.src.string());
    if (!PlainVersion(options.version)) return fail("the version must be three numbers (1.0.1), not '" + options.version + "'");
    if (!PlainCode(options.appCode)) return fail("the application code may hold letters, digits, '_', '-' and '.' only");

    fs::create_directories(options.out, ec);
    if (ec) return fail("cannot create " + options.out.string() + ": " + ec.message());

    std::vector<Asset> assets;
    std::string error;
    if (!Collect(options.src, options.out, assets, error)) return fail(error);
    if (assets.empty()) return fail("no files below " + options.src.string());
    std::vector<Asset> ingame;
    // Read before the first Publish, so an unreadable in-game file stops the run while the old
    // version folder is still there. An in-game folder without files is no error; it produces no
    // in-game output.
    if (!options.ingame.empty()) {
        if (!fs::is_directory(options.ingame, ec)) return fail("not a folder: " + options.ingame.string());
        if (!Collect(options.ingame, options.out, ingame, error)) return fail(error);
    }

    nlohmann::json list = nlohmann::json::array();
    if (!Publish(options.out / "res" / options.version, assets, list, result, error)) return fail(error);
    nlohmann::json ingameList = nlohmann::json::array();
    // A separate result keeps in-game paths and sizes out of the main figures; only its file list
    // is copied over later. The folders cannot collide either, because a checked version is never
    // "ingame".
    UpdatePackResult ingameResult;
    if (!ingame.empty() && !Publish(options.out / "res" / "ingame" / options.version, ingame, ingameList, ingameResult, error)) return fail(error);

    // "${SERVER}" is written literally. For the code "demo" this gives "${SERVER}/manifest/demo/",
    // to which the manifest names are added.
    const std::string manifests = "${SERVER}/manifest/" + options.appCode + "/";
    const nlohmann::json version = {{"version", options.version}, {"zoneId", 0}, {"review", false}, {"loginUrl", ""}, {"force", 0}};
    // The asset paths in the list are relative to packageUrl, which matches the folder that
    // Publish filled. searchPaths is an explicit empty array so that it is written as [] and not
    // as null.
    nlohmann::json project = {{"appUrl", "${SERVER}/app/" + options.appCode + ".apk"},
                              {"assets", list},
                              {"packageUrl", "${SERVER}/res/" + options.version},
                              {"packageUrl_backup", "${SERVER}/backup/res/" + options.version},
                              {"remoteManifestUrl", manifests + "project_v2.manifest"},
                              {"remoteVersionUrl", manifests + "version.manifest"},
                              {"searchPaths", nlohmann::json::array()},
                              {"version", options.version},
                              {"versionName", options.version}};
    const fs::path dir = options.out / "manifest" / options.appCode;
    // Both names get the same text; the project manifests below are paired in the same way. The
    // library keeps object keys sorted by default, so equal input gives equal text.
    for (const char* name : {"version.manifest", "version_v3.manifest"}) {
        if (!WriteFile(dir / name, version.dump())) return fail("cannot write " + (dir / name).string());
    }
    for (const char* name : {"project_v2.manifest", "project_v3.manifest"}) {
        if (!WriteFile(dir / name, project.dump())) return fail("cannot write " + (dir / name).string());
    }
    if (!ingame.empty()) {
        const nlohmann::json manifest = {{"version", options.version},
                                         {"packageUrl", "${SERVER}/res/ingame/" + options.version},
                                         {"packageUrl_backup", "${SERVER}/backup/res/ingame/" + options.version},
                                         {"assets", ingameList}};
        if (!WriteFile(dir / "ingameupdate.manifest", manifest.dump())) return fail("cannot write " + (dir / "ingameupdate.manifest").string());
        result.ingameFiles = ingameResult.files;
    }
    result.ok = true;
    return result;
}

// A missing option is misuse and returns 2, while a malformed version or code is found by
// BuildUpdateSite and returns 1.
int RunUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    UpdatePackOptions options;
    bool src = false, dst = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUpdateHelp;
            return 0;
        }
        const bool takesValue = a == "--src" || a == "--out" || a == "--version" || a == "--app-code" || a == "--ingame";
        if (!takesValue) {
            err << "kiv-pack update: unknown option '" << a << "'\n" << kUpdateHelp;
            return 2;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "kiv-pack update: " << a << " needs a value\n";
            return 2;
        }
        const std::string& value = args[++i];
        // The comma operator puts both assignments under the one if, so the flag is set only
        // together with its path.
        if (a == "--src") options.src = value, src = true;
        if (a == "--out") options.out = value, dst = true;
        if (a == "--version") options.version = value;
        if (a == "--app-code") options.appCode = value;
        if (a == "--ingame") options.ingame = value;
    }
    // Empty values were refused above, so an empty version or code here means that the option was
    // not given.
    if (!src || !dst || options.version.empty() || options.appCode.empty()) {
        err << "kiv-pack update: --src, --out, --version and --app-code are required\n" << kUpdateHelp;
        return 2;
    }
    const UpdatePackResult result = BuildUpdateSite(options);
    if (!result.ok) {
        err << "kiv-pack update: " << result.error << "\n";
        return 1;
    }
    // The byte total covers the main files only. In-game files are counted separately and
    // mentioned only when there are some.
    out << options.appCode << " " << options.version << "  " << result.files.size() << " files, " << result.totalBytes << " bytes";
    if (!result.ingameFiles.empty()) out << ", " << result.ingameFiles.size() << " in-game files";
    out << "\n";
    return 0;
}

}  // namespace kivpack

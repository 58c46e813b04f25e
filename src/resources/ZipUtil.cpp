#include "resources/ZipUtil.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include <zip.h>

#include "core/CLogger.h"
#include "resources/FileUtils.h"

namespace Framework {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 256 * 1024;

// A failure of the run; `diskFull` when the storage ran out.
class UnzipError : public std::runtime_error {
public:
    UnzipError(const std::string& what, bool diskFull = false) : std::runtime_error(what), diskFull_(diskFull) {}
    bool diskFull() const { return diskFull_; }

private:
    bool diskFull_;
};

bool IsDiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

[[noreturn]] void ThrowWrite(const std::string& what, const std::string& path, int err) {
    if (IsDiskFull(err)) throw UnzipError("Disk full: " + what + " " + path + ": " + std::strerror(err), true);
    throw UnzipError(what + " " + path + ": " + std::strerror(err));
}

struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string ArchiveError(zip_t* archive) { return zip_strerror(archive); }

// The entry's path below the target folder with "." and ".." steps resolved and '/' separators
// (a folder entry keeps its trailing '/'); none when the name is rooted or leaves the folder.
std::optional<std::string> RelativeTarget(std::string_view name) {
    std::string unified(name);
    for (char& c : unified) {
        if (c == '\\') c = '/';
    }
    const bool rooted = unified.front() == '/' ||
                        (unified.size() >= 2 && unified[1] == ':' &&
                         ((unified[0] >= 'A' && unified[0] <= 'Z') || (unified[0] >= 'a' && unified[0] <= 'z')));
    if (rooted) return std::nullopt;
    const bool folder = unified.back() == '/';
    std::vector<std::string_view> parts;
    std::string_view rest(unified);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    if (out.empty()) {
        // The folder itself: fine as a folder entry, never as a file.
        if (folder) return std::string();
        return std::nullopt;
    }
    if (folder) out += '/';
    return out;
}

// Folders below the target folder, made during this run, so that 2,000 files in one folder cost one
// check, not 2,000. Every step below the target is checked with lstat: a symbolic link already in
// the folder is never followed, so an archive cannot write through one to somewhere else.
class FolderMaker {
public:
    explicit FolderMaker(std::string root) : root_(std::move(root)) {}

    // The target folder itself, created when missing (it may be reached through a link).
    void EnsureRoot() {
        std::error_code ec;
        fs::create_directories(root_, ec);
        if (ec) {
            if (IsDiskFull(ec.value())) throw UnzipError("Disk full: cannot create folder " + root_ + ": " + ec.message(), true);
            throw UnzipError("cannot create folder " + root_ + ": " + ec.message());
        }
        if (!fs::is_directory(root_, ec)) throw UnzipError("cannot create folder " + root_ + ": a file is in the way");
    }

    // `relative` is a resolved path below the root with '/' separators, without a trailing '/'.
    void Ensure(std::string_view relative) {
        std::size_t from = 0;
        while (!relative.empty()) {
            const auto slash = relative.find('/', from);
            const std::string step(relative.substr(0, slash));
            if (made_.count(step) == 0) Make(step);
            if (slash == std::string_view::npos) break;
            from = slash + 1;
        }
    }

private:
    void Make(const std::string& step) {
        const std::string folder = root_ + "/" + step;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) throw UnzipError("cannot create folder " + folder + ": it is a symbolic link");
            if (!S_ISDIR(st.st_mode)) throw UnzipError("cannot create folder " + folder + ": a file is in the way");
        } else if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            const int err = errno;
            if (IsDiskFull(err)) {
                throw UnzipError("Disk full: cannot create folder " + folder + ": " + std::strerror(err), true);
            }
            throw UnzipError("cannot create folder " + folder + ": " + std::strerror(err));
        }
        made_.insert(step);
    }

    std::string root_;
    std::unordered_set<std::string> made_;
};

void WriteAll(int fd, const char* data, std::size_t size, const std::string& target) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowWrite("cannot write", target, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Writes the entry beside its target and renames it over the target once it is whole, so that an
// interrupted run leaves the old file or the new one, never a part.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& target, std::vector<char>& buffer,
                  const ZipUtil::ExtractProgress& progress) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0) throw UnzipError("cannot read entry " + target + ": " + ArchiveError(archive));
    const std::uint64_t total = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive, index, 0));
    if (!entry) throw UnzipError("cannot open entry " + target + ": " + ArchiveError(archive));

    // A symbolic link in the file's place fails the run: the entry is never written through it.
    struct stat linkCheck{};
    if (::lstat(target.c_str(), &linkCheck) == 0 && S_ISLNK(linkCheck.st_mode)) {
        throw UnzipError("cannot create " + target + ": it is a symbolic link");
    }
    const std::string temp = FileUtils::TempPathBeside(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) ThrowWrite("cannot create", target, errno);
    struct Closer {
        int fd;
        const std::string& temp;
        bool open = true;
        bool keep = false;
        ~Closer() {
            if (open) ::close(fd);
            if (!keep) ::unlink(temp.c_str());
        }
    } closer{fd, temp};

    std::uint64_t written = 0;
    if (progress) progress(0, total);
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) throw UnzipError("cannot read entry " + target + ": " + zip_file_strerror(entry.get()));
        if (n == 0) break;
        WriteAll(fd, buffer.data(), static_cast<std::size_t>(n), target);
        written += static_cast<std::uint64_t>(n);
        if (progress) progress(written, total);
    }
    closer.open = false;
    if (::close(fd) != 0) ThrowWrite("cannot write", target, errno);
    if (written != total) throw UnzipError("entry " + target + " is shorter than its recorded size");
    if (::rename(temp.c_str(), target.c_str()) != 0) ThrowWrite("cannot replace", target, errno);
    closer.keep = true;
}

// Gives memory that the run freed back to the system at once.
void Reclaim() { ::malloc_trim(0); }

}  // namespace

UnzipStatus ZipUtil::UnZip(const std::string& fileToUnZip, std::string zipedFolder, std::vector<std::string>& extractFileNames,
                           const ExtractProgress& extractProgress, std::stop_token stop) {
    extractFileNames = {};
    if (!zipedFolder.empty() && (zipedFolder.back() == '/' || zipedFolder.back() == '\\')) zipedFolder.pop_back();

    std::error_code ec;
    if (fileToUnZip.find('\0') != std::string::npos || !fs::exists(fileToUnZip, ec)) return UnzipStatus::NotFound;

    std::string target;  // of the entry being processed, for the failure line
    try {
        // An empty folder (or "/") would put the archive at the root of the file system.
        if (zipedFolder.find_first_not_of("/\\") == std::string::npos) throw UnzipError("no target folder to extract " + fileToUnZip + " into");
        FolderMaker folders(zipedFolder);
        folders.EnsureRoot();

        // The archive library takes a zero-length file for an empty archive; a real archive always
        // has its end record, so an empty file is a failed download, not "nothing to unpack".
        if (fs::is_regular_file(fileToUnZip, ec) && fs::file_size(fileToUnZip, ec) == 0 && !ec) {
            throw UnzipError("cannot open archive " + fileToUnZip + ": the file is empty");
        }
        int err = 0;
        std::unique_ptr<zip_t, ArchiveClose> archive(zip_open(fileToUnZip.c_str(), ZIP_RDONLY, &err));
        if (!archive) {
            zip_error_t error;
            zip_error_init_with_code(&error, err);
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw UnzipError("cannot open archive " + fileToUnZip + ": " + text);
        }

        std::vector<char> buffer(kChunk);
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (stop.stop_requested()) {
                CLogger::Log("unzip abort:->the thread is abored");
                archive.reset();
                Reclaim();
                return UnzipStatus::ThreadAbort;
            }
            const auto index = static_cast<zip_uint64_t>(i);
            // The name's bytes as the archive stores them: a name in a local code page (a GBK name
            // from a Windows archiver) is not re-encoded, so the file lands under the name it has.
            const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
            if (rawName == nullptr || *rawName == '\0') continue;
            const std::string name(rawName);

            const auto relative = RelativeTarget(name);
            target = zipedFolder + "/" + name;
            for (char& c : target) {
                if (c == '\\') c = '/';
            }
            if (!relative) throw UnzipError("entry [" + name + "] lies outside the folder " + zipedFolder);
            if (relative->empty()) continue;
            const std::string path = zipedFolder + "/" + *relative;

            if (relative->back() == '/') {
                folders.Ensure(std::string_view(*relative).substr(0, relative->size() - 1));
                continue;
            }
            const auto slash = relative->rfind('/');
            if (slash != std::string::npos) folders.Ensure(std::string_view(*relative).substr(0, slash));
            extractFileNames.push_back(name);
            ExtractEntry(archive.get(), index, path, buffer, extractProgress);
        }
    } catch (const std::exception& e) {
        const auto* unzipError = dynamic_cast<const UnzipError*>(&e);
        CLogger::LogError(std::string(e.what()) + "\n");
        CLogger::LogError("unzip faild-->zipFile:" + fileToUnZip + "\n unzip progress:" + target);
        extractFileNames.clear();
        Reclaim();
        const bool diskFull = (unzipError != nullptr && unzipError->diskFull()) ||
                              std::string_view(e.what()).find("Disk full") != std::string_view::npos;
        return diskFull ? UnzipStatus::DiskFull : UnzipStatus::Exception;
    }
    Reclaim();
    return UnzipStatus::Success;
}

}  // namespace Framework

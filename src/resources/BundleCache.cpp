/*
 * Keeps each bundle version as one file, at encoded name / hash below the cache folder. There is
 * no separate index: sizes and times of last use are read from the files themselves on each call.
 * Find renews a file's modification time, and Evict, run after each successful Store, uses that
 * time to drop expired files and then the least recently used ones.
 */
#include "resources/BundleCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/Application.h"
#include "resources/FileUtils.h"

namespace fs = std::filesystem;

namespace Framework {

namespace {

// A bundle name as one folder name: every character outside [A-Za-z0-9_-] percent-encoded, so no
// name can reach outside the cache.
std::string FolderName(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up give a table index between 0 and 15.
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // "ui/main_data" becomes "ui%2Fmain_data", and ".." becomes "%2E%2E", which is an
            // ordinary folder name.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // A lone "%" cannot clash with another name, because an encoded "%" is followed by two hex
    // digits.
    return out.empty() ? "%" : out;
}

// The field used holds the modification time, which Find sets to the time of the last hit.
struct Entry {
    fs::path file;
    std::int64_t size;
    fs::file_time_type used;
};

std::vector<Entry> Entries(const fs::path& root) {
    std::vector<Entry> out;
    // Two error codes: ec ends the walk, and a cache folder that does not exist simply gives no
    // entries, while e2 concerns a single file and lets the walk go on.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const auto size = it->file_size(e2);
        const auto used = it->last_write_time(e2);
        if (!e2) out.push_back({it->path(), static_cast<std::int64_t>(size), used});
    }
    return out;
}

}  // namespace

BundleCache& BundleCache::Instance() {
    static BundleCache cache;
    return cache;
}

std::string BundleCache::path() const { return engine::Application::temporaryCachePath() + "/BundleCache"; }

std::int64_t BundleCache::spaceOccupied() const {
    std::int64_t total = 0;
    for (const auto& e : Entries(path())) total += e.size;
    return total;
}

std::int64_t BundleCache::spaceFree() const { return std::max<std::int64_t>(0, maxBytes_ - spaceOccupied()); }

std::optional<std::vector<std::uint8_t>> BundleCache::Find(const std::string& name, const engine::Hash128& hash) {
    const fs::path file = fs::path(path()) / FolderName(name) / hash.ToString();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reading through buffer iterators leaves the stream's flags alone, so this catches a file
    // that did not open.
    if (!in.good() && !in.eof()) return std::nullopt;
    // A failure here is ignored: the bytes are still returned, and the file merely looks older to
    // Evict.
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);  // last use
    return bytes;
}

bool BundleCache::Store(const std::string& name, const engine::Hash128& hash, const std::vector<std::uint8_t>& bytes) {
    const std::string file = (fs::path(path()) / FolderName(name) / hash.ToString()).string();
    try {
        FileUtils::WriteFile(bytes, file);
    } catch (const std::exception&) {
        return false;
    }
    // Runs after the write, so the new file is part of the total. A failed write evicts nothing.
    Evict(file);
    return true;
}

// The entry just stored counts as just used, whatever the clock's granularity says.
void BundleCache::Evict(const std::string& justStored) {
    auto entries = Entries(path());
    const auto now = fs::file_time_type::clock::now();
    const auto delay = std::chrono::seconds(expirationDelay_);
    std::int64_t total = 0;
    std::vector<Entry> kept;
    for (auto& e : entries) {
        std::error_code ec;
        // An entry exactly as old as the delay stays.
        if (e.file != fs::path(justStored) && now - e.used > delay) {
            fs::remove(e.file, ec);
        } else {
            total += e.size;
            kept.push_back(std::move(e));
        }
    }
    std::sort(kept.begin(), kept.end(), [&](const Entry& a, const Entry& b) {
        const bool aNew = a.file == fs::path(justStored), bNew = b.file == fs::path(justStored);
        if (aNew != bNew) return bNew;  // the new entry goes last
        return a.used < b.used;
    });
    for (const auto& e : kept) {
        // With a limit of 100, old files of 40 and 50 and a new one of 30, the total is 120;
        // removing the 40 leaves 80 and the loop stops. The new file, sorted last, goes only if it
        // alone exceeds the limit.
        if (total <= maxBytes_) break;
        std::error_code ec;
        // The total drops only for a file that was really removed; otherwise the next one is
        // tried.
        if (fs::remove(e.file, ec)) total -= e.size;
    }
}

void BundleCache::ClearCache() {
    std::error_code ec;
    // Removes the folder itself as well; Find and Entries then simply find nothing.
    fs::remove_all(path(), ec);
}

void BundleCache::ResetSettings() {
    // The same values as the member initialisers in the header, 150 days and 1 GiB; change both
    // together.
    compression_ = true;
    expirationDelay_ = 150LL * 24 * 3600;
    maxBytes_ = 1024LL * 1024 * 1024;
}

}  // namespace Framework

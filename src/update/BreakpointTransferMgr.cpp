/*
 * Keeps the record of a resumable download: which files belong to it and how many bytes of each
 * have arrived. Starting a transfer checks the list, reads the saved JSON record, merges it with
 * the list and the files on disk, then rebuilds the path index and the totals and returns the
 * paths to fetch. Progress updates then change counters in entries that the record and the index
 * share, and saving writes those entries back to JSON. The lock guards the record, list and index,
 * while the counters are atomic so that progress can be reported without it.
 */
#include "update/BreakpointTransferMgr.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "resources/FileUtils.h"

namespace Framework::Download {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The length of an existing regular file; none when there is none.
std::optional<std::int64_t> FileLength(const std::string& path) {
    // The error-code overloads do not throw; a file that vanishes between the two calls simply
    // counts as absent.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

// A missing or null key succeeds and leaves the target at its default, so a record lacking a field
// still loads. A wrong type or a value outside T fails, with the reason in error when the caller
// passed one.
template <class T>
bool ReadInt(const Json& object, const char* key, T& out, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number_integer()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not an integer";
        return false;
    }
    // The parser keeps non-negative integers as unsigned, so they are compared as unsigned before
    // narrowing. For a 32-bit T, 3000000000 is above 2147483647 and is refused instead of wrapping
    // to a negative number.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            if (error != nullptr) *error = std::string("'") + key + "' is out of range";
            return false;
        }
        out = static_cast<T>(v);
        return true;
    }
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        if (error != nullptr) *error = std::string("'") + key + "' is out of range";
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

// Same rule as ReadInt: absent or null is accepted and leaves the target alone, another type
// fails.
bool ReadText(const Json& object, const char* key, std::string& out, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

BreakpointTransferInfo::BreakpointTransferInfo(const std::vector<DownloadFileInfo>& files) {
    allFiles.reserve(files.size());
    for (const auto& file : files) allFiles.push_back(std::make_shared<DownloadFileTransferInfo>(file));
}

std::string BreakpointTransferInfo::ToJson() const {
    Json files = Json::array();
    for (const auto& entry : allFiles) {
        Json item = Json::object();
        item["path"] = entry->path;
        item["md5"] = entry->md5;
        item["size"] = entry->size;
        item["ver"] = entry->ver;
        // The counters are read one by one, so a save during a download may mix slightly different
        // moments. The next start replaces them with the lengths found on disk.
        item["receivedSize"] = entry->receivedSize.load();
        files.push_back(std::move(item));
    }
    Json record = Json::object();
    record["allFiles"] = std::move(files);
    // The dump throws when a text is not valid UTF-8; SaveTransferProgress catches that and logs
    // it.
    return record.dump();
}

std::unique_ptr<BreakpointTransferInfo> BreakpointTransferInfo::FromJson(const std::string& text, std::string* error) {
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    const Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        if (error != nullptr) *error = "not JSON";
        return nullptr;
    }
    if (!parsed.is_object()) {
        if (error != nullptr) *error = "not an object";
        return nullptr;
    }
    auto record = std::make_unique<BreakpointTransferInfo>();
    const auto files = parsed.find("allFiles");
    // A record without a list is a valid empty one, not a failure.
    if (files == parsed.end() || files->is_null()) return record;
    if (!files->is_array()) {
        if (error != nullptr) *error = "'allFiles' is not an array";
        return nullptr;
    }
    for (const auto& item : *files) {
        if (!item.is_object()) {
            if (error != nullptr) *error = "an entry is not an object";
            return nullptr;
        }
        auto entry = std::make_shared<DownloadFileTransferInfo>();
        // Read into a plain integer first, since ReadInt cannot write straight into the atomic
        // counter.
        std::int64_t received = 0;
        if (!ReadText(item, "path", entry->path, error) || !ReadText(item, "md5", entry->md5, error) ||
            !ReadInt(item, "size", entry->size, error) || !ReadInt(item, "ver", entry->ver, error) ||
            !ReadInt(item, "receivedSize", received, error)) {
            // One bad entry rejects the whole record; no partly read record is returned.
            return nullptr;
        }
        entry->receivedSize = received;
        record->allFiles.push_back(std::move(entry));
    }
    return record;
}

// The root is joined to names without a separator, here and below, so it has to end with one.
// Members are initialised in declaration order: the record's path must be declared before the
// root, or it would be built after the argument was moved away.
BreakpointTransferMgr::BreakpointTransferMgr(std::string tempResRootPath, std::string transferInfoFileName)
    : transferInfoFilePath_(tempResRootPath + transferInfoFileName), tempResRootPath_(std::move(tempResRootPath)) {}

// Judges the text alone and never touches the disk. Steps are split at '/': "a/b.bin" passes,
// "a/../b" fails on its second step, and "a//b" and "a/" fail because a step is empty.
bool BreakpointTransferMgr::IsSafeRelativePath(const std::string& path, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (path.empty()) return refuse("the path is empty");
    if (path.find('\0') != std::string::npos) return refuse("the path holds a NUL character");
    if (path.find('\\') != std::string::npos) return refuse("the path holds a backslash");
    if (path.front() == '/') return refuse("the path is rooted");
    if (path.find(':') != std::string::npos) return refuse("the path names a drive or a scheme");
    std::string_view rest(path);
    while (true) {
        const auto slash = rest.find('/');
        // Without a further slash the count is npos, so the last step is the whole rest.
        const std::string_view part = rest.substr(0, slash);
        if (part.empty()) return refuse("the path has an empty step");
        if (part == "." || part == "..") return refuse("the path has a '.' or '..' step");
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

// Returns the paths still to be fetched, in list order; an empty list gives an empty result. A
// refused list throws std::invalid_argument, with the previous transfer's state unchanged.
std::vector<std::string> BreakpointTransferMgr::StartContinueTransfer(const std::vector<DownloadFileInfo>& downloadList) {
    // The list is checked whole before anything changes: a path twice cannot be indexed, and a
    // path that leaves the folder would make the download write (and the merge delete) outside it.
    {
        std::unordered_set<std::string> seen;
        for (const auto& file : downloadList) {
            std::string why;
            if (!IsSafeRelativePath(file.path, &why)) {
                throw std::invalid_argument("BreakpointTransferMgr::StartContinueTransfer() - unsafe path [" + file.path + "]: " + why);
            }
            if (!seen.insert(file.path).second) {
                throw std::invalid_argument("BreakpointTransferMgr::StartContinueTransfer() - the list holds the path [" + file.path +
                                            "] twice");
            }
        }
    }

    std::lock_guard lock(locker_);
    // With the total at 0, GetTotalTransferProgress reports 0 while the merge is running.
    totalBytesToReceive_ = 0;
    totalReceivedBytes_ = 0;
    downloadList_ = downloadList;
    downloadFileInfoDict_.clear();
    ReadTransferProgressLocked();

    // Merge: a kept entry (same path, same MD5) continues; a changed or new file starts from 0.
    std::vector<TransferEntry> merged;
    merged.reserve(downloadList.size());
    // A reference into the record, valid until the merged list replaces it below. Saved entries
    // whose path is not in the new list then drop out of the record; their files are not deleted
    // here.
    const auto& saved = transferInfo_->allFiles;
    for (const auto& file : downloadList) {
        TransferEntry found;
        if (!saved.empty()) {
            for (const auto& entry : saved) {
                if (entry->path == file.path) {
                    found = entry;
                    break;
                }
            }
        }
        const std::string local = tempResRootPath_ + file.path;
        if (found && found->md5 == file.md5) {
            // What is on disk counts, not the saved count: a file that an install or a kill
            // removed is fetched again, and one longer than its size cannot be a prefix of it.
            const auto length = FileLength(local);
            // For a size of 100, a file of 120 bytes is deleted and starts from 0, one of 40
            // continues at 40, and a missing one starts from 0.
            if (length && *length > file.size) {
                FileUtils::DeleteFile(local);
                found->receivedSize = 0;
            } else {
                found->receivedSize = length.value_or(0);
            }
            merged.push_back(found);
            continue;
        }
        // The bytes on disk belong to content with another MD5, so they must not be taken for the
        // beginning of the new file.
        if (found) FileUtils::DeleteFile(local);
        merged.push_back(std::make_shared<DownloadFileTransferInfo>(file));
    }
    transferInfo_->allFiles = std::move(merged);

    std::vector<std::string> toFetch;
    std::int64_t total = 0;
    std::int64_t received = 0;
    for (const auto& entry : transferInfo_->allFiles) {
        downloadFileInfoDict_.emplace(entry->path, entry);
        total += entry->size;
        // Read once, so that the sum and the test for completeness use the same count.
        const auto count = entry->receivedSize.load();
        received += count;
        if (count != entry->size) toFetch.push_back(entry->path);
    }
    totalBytesToReceive_ = total;
    totalReceivedBytes_ = received;
    // A list wholly on disk still runs one transfer, which verifies its file and leads the owner
    // into its completion path.
    if (toFetch.empty() && !transferInfo_->allFiles.empty()) toFetch.push_back(transferInfo_->allFiles.front()->path);
    return toFetch;
}

// The vector is copied under the lock, so a caller can walk it without holding it. The entries
// themselves are shared, so their counters keep moving. After Dispose the result is empty.
std::vector<TransferEntry> BreakpointTransferMgr::AllFiles() const {
    std::lock_guard lock(locker_);
    return transferInfo_ ? transferInfo_->allFiles : std::vector<TransferEntry>{};
}

float BreakpointTransferMgr::GetTotalTransferProgress() const {
    const auto total = totalBytesToReceive_.load();
    if (total == 0) return 0.0f;
    // Divided as doubles because a float holds whole numbers exactly only up to 16777216, which
    // byte counts soon pass. 50 of 200 bytes gives 0.25.
    return static_cast<float>(static_cast<double>(totalReceivedBytes_.load()) / static_cast<double>(total));
}

TransferEntry BreakpointTransferMgr::GetDownloadFileInfo(const std::string& filePath) const {
    std::lock_guard lock(locker_);
    const auto it = downloadFileInfoDict_.find(filePath);
    return it == downloadFileInfoDict_.end() ? nullptr : it->second;
}

// Takes the file's full count, not an increment. The exchange hands back the old count and the
// total moves by the difference: from 300 to 500 adds 200, and a restart from 500 to 0 takes 500
// away. Concurrent calls for one file still add up, because each sees the count it replaced.
void BreakpointTransferMgr::UpdateFileTransferProgress(DownloadFileTransferInfo& file, std::int64_t receivedSize) {
    const auto previous = file.receivedSize.exchange(receivedSize);
    totalReceivedBytes_ += receivedSize - previous;
}

void BreakpointTransferMgr::UpdateFileTransferProgress(const std::string& filePath, std::int64_t receivedSize) {
    // An unknown path is ignored. The lookup's lock is already released here, and the shared
    // pointer keeps the entry alive even if Dispose runs meanwhile.
    if (auto entry = GetDownloadFileInfo(filePath)) UpdateFileTransferProgress(*entry, receivedSize);
}

void BreakpointTransferMgr::ReadTransferProgress() {
    std::lock_guard lock(locker_);
    ReadTransferProgressLocked();
}

// The caller must hold the lock. A missing or unreadable file leaves the record in memory as it
// was, and an empty one is made if there is none, so transferInfo_ is non-null afterwards.
void BreakpointTransferMgr::ReadTransferProgressLocked() {
    std::error_code ec;
    if (fs::exists(transferInfoFilePath_, ec)) {
        std::ifstream in(transferInfoFilePath_, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string why;
        if (auto record = BreakpointTransferInfo::FromJson(text, &why)) {
            transferInfo_ = std::move(record);
        } else {
            CLogger::LogError("解析本地断点续传记录json文件失败,json string=" + text);
        }
    }
    if (!transferInfo_) transferInfo_ = std::make_shared<BreakpointTransferInfo>();
}

void BreakpointTransferMgr::SaveTransferProgress(const std::string& msg) {
    CLogger::Log("BreakpointTransferMgr::SaveTransferProgress() msg====" + msg);
    // Held through the write, so two saves cannot interleave in the file and the entry list cannot
    // be replaced while it is turned into JSON.
    std::lock_guard lock(locker_);
    CLogger::Log("BreakpointTransferMgr::SaveTransferProgress() - Save Transfer Progress file path: " + transferInfoFilePath_);
    // After Dispose there is nothing to write, and the file on disk stays as it is.
    if (!transferInfo_) return;
    try {
        FileUtils::CheckDirExistsForFile(transferInfoFilePath_);
        FileUtils::WriteFile(transferInfo_->ToJson(), transferInfoFilePath_);
    } catch (const std::exception& e) {
        // A failed write is logged and not passed on, so the caller carries on and a later save
        // can try again.
        CLogger::LogError("BreakpointTransferMgr::SaveTransferProgress() - cannot write " + transferInfoFilePath_ + ": " + e.what());
    }
}

void BreakpointTransferMgr::DeleteTempFile(const std::string& tempPath) {
    std::string why;
    // The path is joined to the root and deleted, so it must meet the same rule as the paths in a
    // download list.
    if (!IsSafeRelativePath(tempPath, &why)) {
        CLogger::LogError("BreakpointTransferMgr::DeleteTempFile() - refused [" + tempPath + "]: " + why);
        return;
    }
    FileUtils::DeleteFile(tempResRootPath_ + tempPath);
}

// Drops the state without saving it, so progress worth keeping has to be saved first. Entries
// still held by callers stay alive through their shared pointers.
void BreakpointTransferMgr::Dispose() {
    std::lock_guard lock(locker_);
    transferInfo_.reset();
    downloadList_.clear();
    downloadFileInfoDict_.clear();
}

}  // namespace Framework::Download

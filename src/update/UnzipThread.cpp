/*
 * Installs downloaded files from a temporary folder into the resource folder, unpacking .zip
 * archives and copying the rest. A routine on the main thread starts one worker, broadcasts its
 * progress each frame, joins it and one frame later calls the owner back with the status and the
 * unpacked entries. The worker takes the items in ascending ver, so that of two writing the same
 * target the higher one wins, and stops at the first failure. Progress, status and the done flag
 * are atomics; the result list is the worker's until it has been joined.
 */
#include "update/UnzipThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/CLogger.h"
#include "core/EventCenter.h"
#include "core/MainThreadRunner.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "update/BreakpointTransferMgr.h"
#include "update/DownloadThread.h"
#include "update/VersionMgr.h"

namespace Framework::HotUpdate {

namespace fs = std::filesystem;
using Download::DownloadFileInfo;
using Download::DownloadFileTransferInfo;

namespace {

constexpr const char* kWho = "UnzipThread::UnzipOrMoveTempToAsset()";

// The length test comes first because the subtraction would wrap for a name shorter than the
// suffix. Case matters: a name ending in .ZIP is copied as a plain file.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The error number is passed by value, so the close and unlink calls made while the exception
// unwinds cannot change what IsDiskFull later sees.
[[noreturn]] void ThrowErrno(const char* what, const std::string& path, int err) {
    throw fs::filesystem_error(what, fs::path(path), std::error_code(err, std::generic_category()));
}

}  // namespace

// A used-up quota (EDQUOT) counts as a full disk too.
bool IsDiskFull(const std::error_code& ec) { return ec.value() == ENOSPC || ec.value() == EDQUOT; }

// Written by hand so that a failure keeps the system's own error code (a full disk is ENOSPC, not
// a generic I/O error).
void CopyOver(const std::string& source, const std::string& target) {
    FileUtils::CheckDirExistsForFile(target);
    // The new content grows in a separate file and only the final rename puts it in place, so a
    // copy cut short leaves the old target whole.
    const std::string temp = FileUtils::TempPathBeside(target);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) ThrowErrno("cannot open the file to install", source, errno);
    struct Files {
        int in, out = -1;
        const std::string& temp;
        bool keep = false;
        // Runs on every way out, a throw included, and deletes the partial copy unless keep was
        // set.
        ~Files() {
            ::close(in);
            if (out >= 0) ::close(out);
            if (!keep) ::unlink(temp.c_str());
        }
    } files{in, -1, temp};
    files.out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (files.out < 0) ThrowErrno("cannot create", temp, errno);
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot read", source, errno);
        }
        if (n == 0) break;
        // A write may take less than it was given. If 262144 bytes were read and the first write
        // takes 100000, the next one starts at offset 100000 with 162144 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(files.out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ThrowErrno("cannot write", temp, errno);
            }
            done += w;
        }
    }
    const int out = files.out;
    // The guard gives up the descriptor before the close, because closing the same number twice
    // could hit a file another thread has just opened. The result is checked since a delayed write
    // error may surface only here.
    files.out = -1;
    if (::close(out) != 0) ThrowErrno("cannot write", temp, errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace", target, errno);
    files.keep = true;
}

// The source folder is fixed at construction, while the target folder is looked up at each start.
UnzipThread::UnzipThread(TransferFileList allTransferedFiles)
    : LocalTempResRootPath(FileUtils::LocalTempResRootPath()), _allTransferedFiles(std::move(allTransferedFiles)) {}

// The routine goes first so that no further Step runs on a dying object. The worker uses the
// members, so it must have ended before they are destroyed.
UnzipThread::~UnzipThread() {
    routine_.Stop();
    if (unzipThread.joinable()) {
        unzipThread.request_stop();
        unzipThread.join();
    }
}

// While a job runs, a second call is refused and its callback is dropped. Otherwise the work
// begins in the first Step.
void UnzipThread::StartUnzip(Callback callback) {
    if (routine_.IsRunning()) {
        CLogger::LogWarn("UnzipThread::StartUnzip() - the job is already running");
        return;
    }
    callback_ = std::move(callback);
    phase_ = Phase::Start;
    routine_ = MainThreadRunner::Instance()->StartRoutine([this] { return Step(); });
}

engine::Wait UnzipThread::Step() {
    switch (phase_) {
        case Phase::Start: {
            EventCenter::Broadcast<TransferFileList>(static_cast<int>(HotUpdateEventType::StartUnzipNotify), _allTransferedFiles);
            _totalUnzipProgress = 0.0f;
            unzipStatus_ = UnzipStatus::Init;
            // Sorted before the worker starts: the events hand the same array to listeners while
            // the worker runs.
            std::stable_sort(_allTransferedFiles.begin(), _allTransferedFiles.end(),
                             [](const auto& a, const auto& b) { return a->ver < b->ver; });
            workerDone_ = false;
            // Copied before the worker starts, so changing the public setting during a run affects
            // only the next one.
            raisesLocalVersion_ = raisesLocalVersion;
            // Both folders are captured by value; the worker has its own strings and does not look
            // them up from its thread.
            unzipThread = std::jthread([this, source = LocalTempResRootPath, target = FileUtils::LocalResRootPath()](
                                           std::stop_token stop) { WorkerBody(stop, source, target); });
            phase_ = Phase::Watch;
            [[fallthrough]];
        }
        case Phase::Watch:
            if (!workerDone_.load()) {
                EventCenter::Broadcast<float, TransferFileList>(static_cast<int>(HotUpdateEventType::UnzipProgress),
                                                                _totalUnzipProgress.load(), _allTransferedFiles);
                return engine::Wait::NextFrame();
            }
            // The done flag is the worker's last write, so this join is short. It also makes the
            // worker's results visible to this thread before the Finish step reads them.
            StopUnzipThread();
            // Full progress is sent however the worker ended; only the status given to the
            // callback tells success from failure.
            EventCenter::Broadcast<float, TransferFileList>(static_cast<int>(HotUpdateEventType::UnzipProgress), 1.0f,
                                                            _allTransferedFiles);
            phase_ = Phase::Finish;
            return engine::Wait::NextFrame();
        case Phase::Finish: {
            // Reset before the callback, which may start the job again.
            const UnzipStatus status = unzipStatus_.exchange(UnzipStatus::Init);
            const auto results = std::move(zipResultFiles);
            zipResultFiles.clear();
            // A copy keeps the function alive if callback_ is replaced while it is being called.
            auto callback = callback_;
            if (callback) callback(status, _allTransferedFiles, results);
            return engine::Wait::Done();
        }
    }
    return engine::Wait::Done();
}

// Blocks the caller until the worker returns. The stop request is seen between items and handed to
// the unzip call, but a plain copy in progress runs to its end. The routine keeps running: its
// next Watch step finds the done flag set and the callback still comes.
void UnzipThread::StopUnzipThread() {
    if (!unzipThread.joinable()) return;
    if (!workerDone_.load()) {
        CLogger::Log("UnzipThread::StopUnzipThread() - Abort unzip thread!!!");
        unzipThread.request_stop();
    }
    unzipThread.join();
    unzipThread = std::jthread();
}

void UnzipThread::WorkerBody(std::stop_token stop, std::string sourceRoot, std::string targetRoot) {
    bool allIn = true;
    // With an empty list the loop is skipped, the status stays Init and the version calls below
    // still run.
    const int count = static_cast<int>(_allTransferedFiles.size());
    for (int i = 0; i < count; ++i) {
        if (stop.stop_requested()) {
            unzipStatus_ = UnzipStatus::ThreadAbort;
            allIn = false;
            break;
        }
        unzipStatus_ = UnzipStatus::Processing;
        const UnzipStatus result = UnzipOrMoveTempToAsset(*_allTransferedFiles[static_cast<std::size_t>(i)], i, count, stop, sourceRoot, targetRoot);
        unzipStatus_ = result;
        if (result != UnzipStatus::Success) {
            allIn = false;
            break;
        }
    }
    // After a failure or a stop neither call is made, so this run does not raise the local version
    // or save the cache list.
    if (allIn) {
        if (raisesLocalVersion_) VersionMgr::Instance().UpdateLocalVersionData();
        VersionMgr::Instance().SaveLocalCacheVersionData();
    }
    // Must stay last: once it is set, the main thread joins and takes over the results.
    workerDone_ = true;
}

UnzipStatus UnzipThread::UnzipOrMoveTempToAsset(const DownloadFileTransferInfo& file, int unzipTaskIndex, int maxUnzipTasks,
                                               const std::stop_token& stop, const std::string& sourceRoot,
                                               const std::string& targetRoot) {
    const std::string& name = file.path;
    std::string why;
    if (!Download::BreakpointTransferMgr::IsSafeRelativePath(name, &why)) {
        CLogger::LogError(std::string(kWho) + " - Exception: the path [" + name + "] is unsafe: " + why);
        return UnzipStatus::Exception;
    }
    const std::string source = sourceRoot + name;
    const bool isArchive = EndsWith(name, ".zip");
    std::error_code ec;
    const bool sourceThere = fs::exists(source, ec);

    // Installed by an earlier run of this job: its source went with the install.
    if (!sourceThere) {
        if (const auto it = installed_.find(name); it != installed_.end()) {
            if (isArchive) {
                // Rebuilds the results from the remembered entry names, so the callback gets the
                // same list as after a fresh unpack.
                zipResultFiles.clear();
                for (const auto& entry : it->second) {
                    zipResultFiles.push_back(DownloadFileInfo{entry, name, 1, 1});
                    VersionMgr::Instance().UpdateLocalCacheData(entry);
                }
            } else {
                VersionMgr::Instance().UpdateLocalCacheData(name);
            }
            return UnzipStatus::Success;
        }
    }

    // What is run or unpacked is checked once more just before it goes in: a kill may have cut
    // the download's own check short.
    if (sourceThere && Download::DownloadThread::MustCheckMd5(name)) {
        std::optional<std::string> md5;
        try {
            md5 = MD5Hash::GetFileMD5_lowercase(source);
        } catch (const std::exception& e) {
            CLogger::LogError(std::string(kWho) + " - Exception: " + e.what());
            return UnzipStatus::Exception;
        }
        // The computed hash is in lowercase, so the expected one must be too. Deleting the source
        // keeps a later run from meeting the same bad bytes.
        if (!md5 || *md5 != file.md5) {
            CLogger::LogError(std::string(kWho) + " - Exception: the MD5 of " + source + " is " + md5.value_or("none") + ", not " +
                              file.md5 + "; the file is deleted");
            FileUtils::DeleteFile(source);
            return UnzipStatus::Exception;
        }
    }

    if (!isArchive) {
        const std::string target = targetRoot + name;
        try {
            // A missing source that no earlier run installed is turned into the exception handled
            // below and ends as UnzipStatus::Exception.
            if (!sourceThere) throw fs::filesystem_error("the file to install is missing", fs::path(source), std::make_error_code(std::errc::no_such_file_or_directory));
            CopyOver(source, target);
            CLogger::Log(std::string(kWho) + " - Copy file success, dstAssetPath======" + target);
            VersionMgr::Instance().UpdateLocalCacheData(name);
            // Remembered before the source is removed. If the removal throws, the item reports a
            // failure, but its source is still there and a later run simply copies it again.
            installed_[name] = {};
            fs::remove(source);
            CLogger::Log(std::string(kWho) + " - Copy file success and delete file ======, tempFullPath ==" + source);
            return UnzipStatus::Success;
        } catch (const fs::filesystem_error& e) {
            CLogger::LogError(std::string(kWho) + " - Exception: " + e.what());
            return IsDiskFull(e.code()) ? UnzipStatus::DiskFull : UnzipStatus::Exception;
        } catch (const std::exception& e) {
            CLogger::LogError(std::string(kWho) + " - Exception: " + e.what());
            return UnzipStatus::Exception;
        }
    }

    CLogger::Log(std::string(kWho) + " - Start unzip file, fullName=" + name);
    std::vector<std::string> names;
    auto progress = [this, unzipTaskIndex, maxUnzipTasks](std::uint64_t written, std::uint64_t total) {
        // An empty entry counts as done.
        const float part = total == 0 ? 1.0f : static_cast<float>(written) / static_cast<float>(total);
        // Every item has an equal share, whatever its size. Halfway through the second of four
        // items, index 1, this gives (1 + 0.5) / 4 = 0.375.
        _totalUnzipProgress = (static_cast<float>(unzipTaskIndex) + part) / static_cast<float>(maxUnzipTasks);
    };
    const UnzipStatus result = ZipUtil::UnZip(source, targetRoot, names, progress, stop);
    if (result != UnzipStatus::Success) {
        CLogger::Log(std::string(kWho) + " - Unzip file faild, fullName=" + name);
        return result;
    }
    CLogger::Log(std::string(kWho) + " - Unzip file success, fullName=" + name);
    zipResultFiles.clear();
    for (const auto& entry : names) {
        // In these records the second field, md5 elsewhere, carries the name of the archive the
        // entry came from, and size and ver are fixed at 1. They are not real file data.
        zipResultFiles.push_back(DownloadFileInfo{entry, name, 1, 1});
        VersionMgr::Instance().UpdateLocalCacheData(entry);
    }
    // Stored before the archive is deleted, because a later run that finds no source relies on
    // this list.
    installed_[name] = names;
    FileUtils::DeleteFile(source);
    CLogger::Log(std::string(kWho) + " - Unzip file success and delete zip ======, tempFullPath ==" + source);
    return UnzipStatus::Success;
}

}  // namespace Framework::HotUpdate

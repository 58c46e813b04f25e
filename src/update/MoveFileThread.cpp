#include "update/MoveFileThread.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "update/BreakpointTransferMgr.h"
#include "update/DownloadThread.h"
#include "update/UnzipThread.h"
#include "update/VersionMgr.h"

namespace Framework::InGameUpdate {

namespace fs = std::filesystem;
using Download::DownloadFileInfo;
using Download::DownloadFileTransferInfo;

namespace {

constexpr const char* kWho = "MoveFileThread::MoveFile()";

// The moves whose thread runs; main thread only. A move is listed only while its thread runs, so
// that a finished one never touches the list, also not at the end of the process.
std::vector<MoveFileThread*>& LiveMoves() {
    static std::vector<MoveFileThread*> moves;
    return moves;
}

}  // namespace

MoveFileThread::MoveFileThread(std::vector<DownloadFileTransferInfo> allTransferedFiles, std::shared_ptr<LocalDownloadManifestData> localManifestData)
    : _allTransferedFiles(std::move(allTransferedFiles)), _localManifestData(std::move(localManifestData)) {}

MoveFileThread::~MoveFileThread() {
    routine_.Stop();
    Join();
}

void MoveFileThread::JoinAll() {
    // A copy: each join takes the move off the list.
    const std::vector<MoveFileThread*> live = LiveMoves();
    for (MoveFileThread* move : live) move->Join();
}

void MoveFileThread::Join() {
    if (!_moveFileThread.joinable()) return;
    _moveFileThread.join();
    auto& live = LiveMoves();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void MoveFileThread::StartMoveFile(FinishedCallback finishedCb) {
    if (routine_.IsRunning() || _moveFileThread.joinable()) {
        CLogger::LogWarn("MoveFileThread::StartMoveFile() - the move is already running");
        return;
    }
    MainThreadRunner* runner = MainThreadRunner::Instance();
    if (runner == nullptr) {
        CLogger::LogWarn("MoveFileThread::StartMoveFile() - the application is quitting; the files stay in the temporary folder");
        return;
    }
    finishedCb_ = std::move(finishedCb);
    phase_ = Phase::Start;
    status_ = UnzipStatus::Init;
    routine_ = runner->StartRoutine([this] { return Step(); });
}

engine::Wait MoveFileThread::Step() {
    switch (phase_) {
        case Phase::Start:
            threadDone_ = false;
            _moveFileThread = std::thread([this] { Move(); });
            LiveMoves().push_back(this);
            phase_ = Phase::Watch;
            [[fallthrough]];
        case Phase::Watch:
            if (!threadDone_.load()) return engine::Wait::NextFrame();
            Join();
            phase_ = Phase::Finish;
            return engine::Wait::NextFrame();
        case Phase::Finish: {
            // A copy: the owner may drop this object from inside the callback's aftermath.
            auto callback = finishedCb_;
            if (callback) callback();
            return engine::Wait::Done();
        }
    }
    return engine::Wait::Done();
}

void MoveFileThread::Move() {
    const std::string sourceRoot = FileUtils::LocalTempResRootPath2();
    const std::string targetRoot = FileUtils::LocalResRootPath();
    auto& versions = HotUpdate::VersionMgr::Instance();
    UnzipStatus result = UnzipStatus::Success;
    for (const auto& entry : _allTransferedFiles) {
        result = MoveOne(entry, sourceRoot, targetRoot);
        if (result != UnzipStatus::Success) break;
    }
    // What was put in place is recorded, also when a later file failed. The client's version is
    // the hot update's to raise: a group fetched while an update is unfinished must not mark it done.
    versions.SaveLocalCacheVersionData();
    if (_localManifestData && !_localManifestData->Save() && result == UnzipStatus::Success) result = UnzipStatus::Exception;
    if (result == UnzipStatus::Success) {
        // The downloads and the resume record go with the folder.
        std::error_code ec;
        if (fs::exists(sourceRoot, ec)) {
            for (const auto& item : fs::directory_iterator(sourceRoot, ec)) {
                std::error_code fileEc;
                if (item.is_regular_file(fileEc)) fs::remove(item.path(), fileEc);
            }
            fs::remove_all(sourceRoot, ec);
            if (ec) CLogger::LogWarn(std::string(kWho) + " - cannot remove " + sourceRoot + ": " + ec.message());
        }
    } else {
        CLogger::LogError(std::string(kWho) + " - the group is not in place; " + sourceRoot + " is kept for a retry");
    }
    status_ = result;
    threadDone_ = true;
}

UnzipStatus MoveFileThread::MoveOne(const DownloadFileTransferInfo& entry, const std::string& sourceRoot, const std::string& targetRoot) {
    const std::string& path = entry.path;
    std::string why;
    if (!Download::BreakpointTransferMgr::IsSafeRelativePath(path, &why)) {
        CLogger::LogError(std::string(kWho) + " - the path [" + path + "] is unsafe: " + why);
        return UnzipStatus::Exception;
    }
    const std::string source = sourceRoot + path;
    const std::string target = targetRoot + path;
    try {
        // What is run is checked once more just before it goes in: a kill may have cut the
        // download's own check short.
        if (Download::DownloadThread::MustCheckMd5(path)) {
            const std::optional<std::string> md5 = MD5Hash::GetFileMD5_lowercase(source);
            if (!md5 || *md5 != entry.md5) {
                CLogger::LogError(std::string(kWho) + " - the MD5 of " + source + " is " + md5.value_or("none") + ", not " + entry.md5 +
                                  "; the file is deleted");
                FileUtils::DeleteFile(source);
                return UnzipStatus::Exception;
            }
        }
        HotUpdate::CopyOver(source, target);
    } catch (const fs::filesystem_error& e) {
        CLogger::LogError(std::string(kWho) + " - cannot put " + path + " in place: " + e.what());
        return HotUpdate::IsDiskFull(e.code()) ? UnzipStatus::DiskFull : UnzipStatus::Exception;
    } catch (const std::exception& e) {
        CLogger::LogError(std::string(kWho) + " - cannot put " + path + " in place: " + e.what());
        return UnzipStatus::Exception;
    }
    CLogger::Log(std::string(kWho) + " - moved " + source + " to " + target);
    HotUpdate::VersionMgr::Instance().UpdateLocalCacheData(path);
    if (_localManifestData) _localManifestData->AddDownloadItem(DownloadFileInfo{entry.path, entry.md5, entry.size, entry.ver});
    return UnzipStatus::Success;
}

}  // namespace Framework::InGameUpdate

// One file to fetch with its result, and the result codes of the download service.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Type.h"

namespace Framework::Download {

// A task's result; not visible to scripts.
enum class DownloadStatus : std::int32_t {
    Init = 0,  // no result yet
    Fail = 1,
    Complete = 2,
};

// Why a task failed; scripts get it with the failure events.
enum class DownloadError : std::int32_t {
    Unknown = 0,            // success, and every failure not recognised below
    NetworkDisconnect = 1,  // the body did not have the expected length
    NotFound = 2,           // HTTP 404
    ServerMaintenance = 3,  // no connection, no name, no route, HTTP 403, an address not allowed
    DiskFull = 4,           // the local storage is full
    Timeout = 5,            // a time-out, or no response body
    MD5NotMatch = 6,        // the finished file's MD5 differs from the expected one
};

// "NetworkDisconnect", ...; "Unknown" for a value outside the enumeration.
const char* ToString(DownloadError error);

class DownloadTask : public engine::Typed {
    KIV_TYPE(DownloadTask, engine::Typed, "Framework.Download.DownloadTask")

    // Called on the main thread once the task has a result.
    using FinishCallback = std::function<void(const std::shared_ptr<DownloadTask>&)>;

    // Two tasks are equal when their files are (ordinal comparison).
    bool Equals(const DownloadTask& other) const { return file == other.file; }

    // Set when the task is queued, fixed afterwards.
    std::string file;         // path below the remote and local roots; the key of its record entry
    std::string url;          // remote folder joined with file
    std::string storagePath;  // local folder joined with file
    std::string md5;          // expected MD5 (32 lower-case hex digits), from the record entry
    FinishCallback onFinish;

    // Written by the download thread while the task is its current one; read by the owner once
    // the result is dispatched (the result queue's lock orders the two).
    std::int64_t fileLength = 0;      // expected size
    std::int64_t receivedLength = 0;  // bytes on disk
    DownloadStatus status = DownloadStatus::Init;
    DownloadError errorCode = DownloadError::Unknown;
};

using DownloadTaskPtr = std::shared_ptr<DownloadTask>;

// Folder and file joined by one '/': every trailing '/' and '\' of the folder and every leading
// one of the file removed.
std::string JoinDownloadPath(const std::string& folder, const std::string& file);

}  // namespace Framework::Download

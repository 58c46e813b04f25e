/*
 * Fetches queued files on one worker thread, continuing each from the bytes already on disk, and
 * posts every outcome to a second queue. Loop takes a task, DownloadFromBreakPoint compares the
 * local file with its record entry, ReadBytesFromResponse runs a libcurl request for the
 * remainder, and OnDownloadFinished or OnDownloadFailed posts the result. The libcurl callbacks
 * write the body and keep the task, the record and the progress counters in step. The current task
 * belongs to the worker while it runs; Stop touches it only after the join. A task cut by Stop
 * gets no result and goes back to the pending queue.
 */
#include "update/DownloadThread.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/CLogger.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"

namespace Framework::Download {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A thread id has no string conversion of its own, only stream output.
std::string ThreadIdText(const std::thread::id& id) {
    std::ostringstream out;
    out << id;
    return out.str();
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
    // Without this test the start iterator computed below would lie before the beginning of a
    // shorter text.
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
        // The casts keep bytes above 127 from reaching tolower as negative values, for which its
        // behaviour is undefined.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Several services may each build a worker, but libcurl's global state must be set up once, and
// before the first handle is made. The constructor calls this, so it is done before any Loop runs.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A bare path is a local folder: libcurl would take it for a host name, so it becomes a file
// address.
std::string CurlAddress(const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    std::error_code ec;
    const auto absolute = fs::absolute(url, ec);
    return "file://" + (ec ? url : absolute.string());
}

}  // namespace

// What the callbacks of one request share with the worker.
struct DownloadThread::Transfer {
    DownloadThread* self = nullptr;
    DownloadTask* task = nullptr;
    DownloadFileTransferInfo* entry = nullptr;
    CURL* easy = nullptr;
    // Stays fixed while task->receivedLength grows, so Write can still tell that a range was asked
    // for after it has reset the length to 0.
    std::int64_t requestedFrom = 0;  // L, the start of the asked range
    // Owned by this struct. ReadBytesFromResponse closes it early to see the result of close; the
    // destructor covers the other ways out.
    int fd = -1;
    bool answered = false;      // a status line or body byte arrived
    // Set at the first body chunk, so the status test and the opening of the file happen once per
    // request.
    bool statusChecked = false;
    long status = 0;
    bool badStatus = false;     // a non-2xx answer that FAILONERROR lets through (1xx, 3xx)
    bool overlong = false;      // the body carried more than the recorded size
    // Bytes of the chunk that did not fit. They are not written, only added to the length reported
    // in the error.
    std::int64_t extraBytes = 0;
    // The errno of a failed folder creation, open, seek, write or close; 0 means none. libcurl
    // reports a failed callback only as a write error, so the actual reason has to be kept here.
    int writeErrno = 0;
    // Tells a time-out found by Progress from other aborted transfers.
    bool stalled = false;
    curl_off_t lastDlNow = 0;
    Clock::time_point lastActivity;

    ~Transfer() {
        if (fd >= 0) ::close(fd);
    }

    // Opens (or creates) the local file at the first body byte, so that a refused request leaves
    // no file behind. Created empty when nothing is on disk yet, else written from its end.
    bool OpenFile() {
        try {
            FileUtils::CheckDirExistsForFile(task->storagePath);
        } catch (const fs::filesystem_error& e) {
            // A code of 0 would read as "no error" later, so EIO stands in for it.
            writeErrno = e.code().value() != 0 ? e.code().value() : EIO;
            return false;
        }
        // Truncation depends on receivedLength, so a caller that wants the file rewritten must set
        // it to 0 before the call.
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (task->receivedLength == 0 ? O_TRUNC : 0);
        fd = ::open(task->storagePath.c_str(), flags, 0644);
        // A descriptor whose seek failed stays in fd and is closed with the request.
        if (fd < 0 || ::lseek(fd, static_cast<off_t>(task->receivedLength), SEEK_SET) < 0) {
            writeErrno = errno;
            return false;
        }
        return true;
    }

    // write may take only part of the data or be interrupted by a signal, so the loop goes on
    // until all of it is out. After a failure the file can hold more bytes than receivedLength
    // says; the next attempt measures the file on disk again.
    bool WriteAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                writeErrno = errno;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Moves the task, the counter the owner polls and the record entry together. Called after the
    // bytes are written, so none of the three runs ahead of the file.
    void SetReceived(std::int64_t received) {
        task->receivedLength = received;
        self->currentTaskReceivedBytes_ = received;
        self->transferMgr_->UpdateFileTransferProgress(*entry, received);
    }
};

// Static functions, because libcurl takes plain function pointers. The socket hooks get the
// DownloadThread, since a kept connection outlives the request that opened it; the other hooks get
// the Transfer, which lives only as long as one request.
struct DownloadCurlHooks {
    // Sockets are opened and closed here so that Stop can shut down the one a transfer waits on.
    // The stop flag is set before Stop takes the lock, so a socket is either refused here or
    // seen by Stop.
    static curl_socket_t Open(void* clientp, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<DownloadThread*>(clientp);
        std::lock_guard lock(self->socketsMutex_);
        if (self->isStop_) return CURL_SOCKET_BAD;
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        self->sockets_.insert(fd);
        return fd;
    }

    // Erasing and closing under one lock matters: once closed, the number can be given to another
    // descriptor, and Stop would then shut down the wrong one.
    static int Close(void* clientp, curl_socket_t fd) {
        auto* self = static_cast<DownloadThread*>(clientp);
        std::lock_guard lock(self->socketsMutex_);
        self->sockets_.erase(fd);
        return ::close(fd);
    }

    // Headers count as activity, so a server that sends them slowly is not taken for stalled.
    // Returning anything but the full size would abort the transfer.
    static size_t Header(char*, size_t size, size_t count, void* userp) {
        auto* t = static_cast<DownloadThread::Transfer*>(userp);
        t->answered = true;
        t->lastActivity = Clock::now();
        return size * count;
    }

    // Receives the body in chunks. A return value smaller than the chunk makes libcurl end the
    // request with a write error; the flags and writeErrno in the Transfer then tell
    // ReadBytesFromResponse why.
    static size_t Write(char* data, size_t size, size_t count, void* userp) {
        auto* t = static_cast<DownloadThread::Transfer*>(userp);
        const std::size_t bytes = size * count;
        t->answered = true;
        t->lastActivity = Clock::now();
        if (!t->statusChecked) {
            t->statusChecked = true;
            // Read before the file is opened, so the body of a redirect or another unwanted answer
            // never gets into the local file.
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
            // File addresses have no status (0).
            if (t->status != 0 && (t->status < 200 || t->status > 299)) {
                t->badStatus = true;
                return 0;
            }
            // The whole file instead of the asked range: appended at L it would corrupt the
            // file, so it is written again from its start.
            if (t->status == 200 && t->requestedFrom > 0) {
                CLogger::Log("DownloadThread::ReadBytesFromResponse() - the server sent the whole file [" + t->task->file +
                             "] instead of the range, it is written again from its start");
                // With 400 of 1000 bytes on disk and status 200, the length drops to 0 here,
                // OpenFile truncates the file, and the full 1000 bytes follow.
                t->task->receivedLength = 0;
            }
            if (!t->OpenFile()) return 0;
            // The record goes back to 0 only once the file has really been truncated.
            if (t->task->receivedLength == 0 && t->requestedFrom > 0) t->SetReceived(0);
        }
        // Nothing is written past the recorded size.
        const std::int64_t room = std::max<std::int64_t>(0, t->task->fileLength - t->task->receivedLength);
        // With 900 of 1000 bytes received, a chunk of 150 has room for 100: those are written, 50
        // are counted as extra and the transfer ends.
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(bytes)));
        if (take > 0) {
            if (!t->WriteAll(data, take)) return 0;
            t->SetReceived(t->task->receivedLength + static_cast<std::int64_t>(take));
        }
        if (take < bytes) {
            t->overlong = true;
            t->extraBytes += static_cast<std::int64_t>(bytes - take);
            return 0;
        }
        return bytes;
    }

    // libcurl calls this repeatedly during a transfer, also while no data arrives, which is what
    // lets it notice a stop or a stall. A non-zero return aborts the request.
    static int Progress(void* userp, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* t = static_cast<DownloadThread::Transfer*>(userp);
        if (t->self->isStop_) return 1;
        const auto now = Clock::now();
        if (dlnow != t->lastDlNow) {
            t->lastDlNow = dlnow;
            t->lastActivity = now;
        }
        // Measured from the last header, body chunk or change of the download count. The clock
        // starts just before the request, so time spent connecting counts too.
        if (now - t->lastActivity > t->self->timeouts_.stall) {
            t->stalled = true;
            return 1;
        }
        return 0;
    }
};

DownloadThread::DownloadThread(std::shared_ptr<BreakpointTransferMgr> transferMgr, std::shared_ptr<DownloadTaskQueue> consumeQueue,
                               std::shared_ptr<DownloadTaskQueue> produceQueue, bool isCheckMd5, DownloadTimeouts timeouts)
    : transferMgr_(std::move(transferMgr)), pendingTasks_(std::move(consumeQueue)), finishedTasks_(std::move(produceQueue)),
      isCheckMd5_(isCheckMd5), timeouts_(timeouts) {
    InitCurlOnce();
}

DownloadThread::~DownloadThread() {
    // Destroying a std::thread that is still joinable ends the process, so the worker has to be
    // joined first.
    if (thread_.joinable()) Stop();
}

bool DownloadThread::MustCheckMd5(const std::string& file) {
    // The archive suffix matches in any letter case, so "a/B.ZIP" counts. The folder must match
    // exactly and at the very start of the path; rfind with position 0 tests only there.
    return EndsWithNoCase(file, ".zip") || file.rfind(FileUtils::LuaBundleRootDir + "/", 0) == 0;
}

// Returns a copy made under the lock, because the worker may replace the string at any time. The
// name is not cleared when a task ends.
std::string DownloadThread::CurrentTaskFileName() const {
    std::lock_guard lock(currentNameMutex_);
    return currentTaskFileName_;
}

void DownloadThread::SetCurrentTaskFileName(const std::string& name) {
    std::lock_guard lock(currentNameMutex_);
    currentTaskFileName_ = name;
}

// A second call while the worker runs only logs. Tasks queued before the start are picked up by
// the first passes of Loop.
void DownloadThread::Start() {
    if (thread_.joinable() || !isStop_) {
        CLogger::Log(std::string("DownloadThread::Start() - Download Thread Already Started:") + BoolText(!isStop_) + "#thread:" +
                     (thread_.joinable() ? ThreadIdText(thread_.get_id()) : std::string("null")));
        return;
    }
    // Cleared before the thread exists; Loop tests the flag first and would otherwise return at
    // once.
    isStop_ = false;
    thread_ = std::thread([this] { Loop(); });
    CLogger::Log("DownloadThread::Start() - Create Download Thread:" + ThreadIdText(thread_.get_id()));
}

// Sets the flag, then wakes the worker wherever it may be blocked: on the empty queue, in a pause
// or on a socket. Each lock is released before the join, because the worker needs the same locks
// to finish. Calling it again with no thread running is harmless.
void DownloadThread::Stop() {
    CLogger::Log(std::string("DownloadThread::Stop() - Stop Download Thread, Status:") + BoolText(isStop_.load()) + "#thread:" +
                 (thread_.joinable() ? ThreadIdText(thread_.get_id()) : std::string("null")));
    isStop_ = true;
    if (!thread_.joinable()) return;
    {
        // The worker tests the flag and begins its wait under this lock, so the notification
        // cannot fall between the two and be lost.
        std::lock_guard lock(pendingTasks_->mutex);
        if (isWaitting_) pendingTasks_->cv.notify_all();
    }
    {
        std::lock_guard lock(pauseMutex_);
        pauseCv_.notify_all();
    }
    {
        std::lock_guard lock(socketsMutex_);
        // Shut down, not closed: libcurl still owns the descriptor and closes it through the Close
        // hook. The shutdown makes a blocked transfer return promptly.
        for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    thread_.join();
    thread_ = std::thread();
    // The task that was cut has no result yet: it waits at the head of the queue for a restart,
    // unless it was queued again meanwhile.
    if (currentTask_) {
        std::lock_guard lock(pendingTasks_->mutex);
        auto& tasks = pendingTasks_->tasks;
        const bool waiting = std::any_of(tasks.begin(), tasks.end(), [&](const DownloadTaskPtr& t) { return t->Equals(*currentTask_); });
        if (!waiting) tasks.push_front(currentTask_);
        // Must be cleared even when the task went back to the queue, or the next run would fetch
        // it from here and then again from the queue.
        currentTask_.reset();
    }
}

void DownloadThread::Loop() {
    // One handle for the whole run, so its connections can be reused between files. It is cleaned
    // up as Loop returns, before the join in Stop ends, so the Close hook still finds a live
    // DownloadThread.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    while (!isStop_) {
        if (!currentTask_) {
            std::unique_lock lock(pendingTasks_->mutex);
            if (pendingTasks_->tasks.empty()) {
                isWaitting_ = true;
                pendingTasks_->cv.wait(lock, [&] { return isStop_ || !pendingTasks_->tasks.empty(); });
                isWaitting_ = false;
            }
            // Stop can also end the wait; the tasks then stay queued for the next start.
            if (!isStop_ && !pendingTasks_->tasks.empty()) {
                currentTask_ = pendingTasks_->tasks.front();
                pendingTasks_->tasks.pop_front();
            }
        }
        if (isStop_) break;
        if (currentTask_) DownloadFromBreakPoint(easy.get());
    }
}

// Works out how much of the file is already there and requests only the rest. The size on disk
// decides where to resume; a different size in the record is only logged and then corrected.
void DownloadThread::DownloadFromBreakPoint(void* easy) {
    DownloadTask& task = *currentTask_;
    try {
        SetCurrentTaskFileName(task.file);
        const TransferEntry entry = transferMgr_->GetDownloadFileInfo(task.file);
        if (!entry) throw std::runtime_error("the transfer record has no entry for file[" + task.file + "]");
        const std::int64_t size = entry->size;

        std::error_code ec;
        bool exists = fs::is_regular_file(task.storagePath, ec);
        std::int64_t length = exists ? static_cast<std::int64_t>(fs::file_size(task.storagePath)) : 0;
        if (exists && length != entry->receivedSize.load()) {
            CLogger::Log("DownloadThread::DownloadFromBreakPoint() - break point save receive size is wrong for file[" + task.file +
                         "], saveSize=" + std::to_string(entry->receivedSize.load()) + ", fileSize=" + std::to_string(length));
        }
        if (length > size) {
            // Longer than its recorded size, the file cannot be a prefix of the right one.
            CLogger::Log("DownloadThread::DownloadFromBreakPoint() - file[" + task.file + "] is longer than its size " +
                         std::to_string(size) + ", it is fetched again");
            fs::remove(task.storagePath);
            exists = false;
            length = 0;
        }
        // No request is made for an empty file, so it has to be created here. This also covers a
        // file just removed for being too long.
        if (size == 0 && !exists) {
            FileUtils::CheckDirExistsForFile(task.storagePath);
            FileUtils::WriteFile(std::string_view(), task.storagePath);
        }
        task.fileLength = size;
        task.receivedLength = length;
        // Brings the record in line with the disk before the transfer, so the progress shown
        // starts from the real length.
        transferMgr_->UpdateFileTransferProgress(*entry, length);
        currentTaskReceivedBytes_ = length;
        currentTaskTotalBytes_ = size;

        // A file already at full length skips the request but still goes through
        // OnDownloadFinished, and so through its MD5 check where one applies.
        if (size - length >= 1) {
            std::string why;
            if (!FileUtils::IsAllowedRemoteRoot(task.url, &why)) {
                CLogger::LogError("DownloadThread::DownloadFromBreakPoint() - refused address [" + task.url + "]: " + why);
                OnDownloadFailed(DownloadError::ServerMaintenance, "ConnectFailure: address not allowed: " + why);
                return;
            }
            CLogger::Log("DownloadThread::DownloadFromBreakPoint() - start http download, The request url is [" + task.url +
                         "] with range [" + std::to_string(static_cast<std::int32_t>(length)) + "," +
                         std::to_string(static_cast<std::int32_t>(size)) + "]");
            // False means that a failure was already posted, or that Stop cut the transfer;
            // neither may be followed by a second result.
            if (!ReadBytesFromResponse(easy, task.url, *entry)) return;
        }
        OnDownloadFinished();
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("DownloadThread::DownloadFromBreakPoint() - ex: ") + e.what() + ",stackTrack:");
        const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&e);
        // Creating folders or files can run out of space before any request; EDQUOT, a used-up
        // quota, counts as a full disk too.
        const bool full = fsError != nullptr && (fsError->code().value() == ENOSPC || fsError->code().value() == EDQUOT);
        OnDownloadFailed(full ? DownloadError::DiskFull : DownloadError::Unknown, e.what());
    }
}

// Returns true only when the file has reached exactly its recorded size, and leaves posting that
// success to the caller. On false the result is already posted, except after a stop. Posting
// releases the current task, so the task reference must not be used after OnDownloadFailed.
bool DownloadThread::ReadBytesFromResponse(void* handle, const std::string& url, DownloadFileTransferInfo& entry) {
    CURL* easy = static_cast<CURL*>(handle);
    DownloadTask& task = *currentTask_;
    Transfer t;
    t.self = this;
    t.task = &task;
    t.entry = &entry;
    t.easy = easy;
    t.requestedFrom = task.receivedLength;
    t.lastActivity = Clock::now();

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string address = CurlAddress(url);
    // The upper bound is the recorded size itself, as the content servers expect it.
    const std::string range = std::to_string(static_cast<std::int32_t>(task.receivedLength)) + "-" +
                              std::to_string(static_cast<std::int32_t>(task.fileLength));
    // Reset keeps the handle's live connections, so files on one server share a connection.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Keeps libcurl from using signals for time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Limits only the connection phase. No limit is set on the whole transfer, so a large file may
    // take as long as data keeps coming; Progress watches for silence.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    // With 400 of 1000 bytes on disk this asks for "400-1000". The last byte has index 999, and
    // HTTP lets a server cut an end beyond the file back to the last byte.
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    // Ends the request on a status of 400 or above without passing the error page to Write.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadCurlHooks::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadCurlHooks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // Progress is off by default, and without this the hook below would never run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &DownloadCurlHooks::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &DownloadCurlHooks::Open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &DownloadCurlHooks::Close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

    const CURLcode rc = curl_easy_perform(easy);
    long status = t.status;
    // Write does not run for a refused request, so the status of a 404, for example, has to be
    // read from the handle.
    if (status == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    // The handle outlives this frame; nothing may point into it any more.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (t.fd >= 0) {
        // Some file systems report a failed write only at close. An earlier error is kept, as it
        // is nearer to the cause.
        if (::close(t.fd) != 0 && t.writeErrno == 0) t.writeErrno = errno;
        // Keeps the destructor from closing the number a second time.
        t.fd = -1;
    }
    // Saved before the stop test, so a cut transfer also leaves its progress for the next run.
    transferMgr_->SaveTransferProgress("DownloadThread->>ReadBytesFromResponse");
    if (isStop_) return false;  // cut by Stop: no result

    const std::string curlText = std::string(curl_easy_strerror(rc)) + (errorBuffer[0] != '\0' ? std::string(": ") + errorBuffer : "");
    const bool httpError = rc == CURLE_HTTP_RETURNED_ERROR || t.badStatus;
    // Cases where the length decides the outcome: a normal end, a connection lost in the middle of
    // the body, and a body stopped for being too long. Other codes are reported with libcurl's own
    // text.
    const bool bodyEnded = rc == CURLE_OK || rc == CURLE_PARTIAL_FILE || (rc == CURLE_RECV_ERROR && t.statusChecked) ||
                           (rc == CURLE_WRITE_ERROR && t.overlong && t.writeErrno == 0);
    // Classified in a fixed order from libcurl's code, the system's error and the HTTP status.
    if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
        (rc != CURLE_OK && !t.answered && (osErrno == ECONNREFUSED || osErrno == EHOSTUNREACH || osErrno == ENETUNREACH))) {
        OnDownloadFailed(DownloadError::ServerMaintenance, "ConnectFailure: " + curlText);
    } else if (httpError && status == 404) {
        OnDownloadFailed(DownloadError::NotFound, "HTTP status 404");
    } else if (httpError && status == 403) {
        OnDownloadFailed(DownloadError::ServerMaintenance, "HTTP status 403");
    } else if (t.writeErrno == ENOSPC || t.writeErrno == EDQUOT) {
        // Tested before the general cases, because libcurl shows a full disk only as a failed
        // write callback.
        OnDownloadFailed(DownloadError::DiskFull, "Disk full: " + task.storagePath);
    } else if (rc == CURLE_OPERATION_TIMEDOUT || t.stalled) {
        OnDownloadFailed(DownloadError::Timeout, "time out: " + curlText);
    } else if (!t.answered && (rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_PARTIAL_FILE)) {
        OnDownloadFailed(DownloadError::Timeout, "Error getting response stream: " + curlText);
    } else if (httpError) {
        OnDownloadFailed(DownloadError::Unknown, "HTTP status " + std::to_string(status));
    } else if (t.writeErrno != 0) {
        OnDownloadFailed(DownloadError::Unknown, "cannot write " + task.storagePath + ": " + std::strerror(t.writeErrno));
    } else if (!bodyEnded) {
        OnDownloadFailed(DownloadError::Unknown, curlText);
    } else if (t.overlong || task.receivedLength != task.fileLength) {
        // A body that breaks off at 700 of 1000 bytes gives "700/1000"; one with 50 bytes too many
        // in its last chunk gives "1050/1000".
        const std::string text = "DownloadThread::ReadBytesFromResponse() - Download length not fit Error:" +
                                 std::to_string(task.receivedLength + t.extraBytes) + "/" + std::to_string(task.fileLength);
        CLogger::LogError(text);
        OnDownloadFailed(DownloadError::NetworkDisconnect, text);
    } else {
        return true;
    }
    return false;
}

// Posts success at once, or after the MD5 check when the service asks for it or the kind of file
// demands it.
void DownloadThread::OnDownloadFinished() {
    DownloadTask& task = *currentTask_;
    CLogger::Log("DownloadThread::OnDownloadFinished() -" + task.url);
    if (!isCheckMd5_ && !MustCheckMd5(task.file)) {
        CLogger::Log("DownloadThread::CheckMD5AfterDownload() - No Need Check MD5 value! FilePath=" + task.storagePath);
        PostResult(DownloadStatus::Complete, DownloadError::Unknown);
        return;
    }
    std::optional<std::string> md5;
    try {
        md5 = MD5Hash::GetFileMD5_lowercase(task.storagePath);
    } catch (const std::exception& e) {
        CLogger::LogError(std::string("DownloadThread::DownloadFromBreakPoint() - ex: ") + e.what() + ",stackTrack:");
        OnDownloadFailed(DownloadError::Unknown, e.what());
        return;
    }
    // A hash that could not be obtained counts as a mismatch.
    if (!md5 || *md5 != task.md5) {
        transferMgr_->UpdateFileTransferProgress(task.file, 0);
        CLogger::LogError("DownloadThread::CheckMD5AfterDownload() - Downloaded file with wrong MD5 value! FilePath=" + task.storagePath);
        // Left in place, the file would have its full length, so a retry would skip the request
        // and fail the same check again. The record is set to 0 for the same fresh start.
        FileUtils::DeleteFile(task.storagePath);
        PostResult(DownloadStatus::Fail, DownloadError::MD5NotMatch);
        Pause(kMd5FailPause);
        return;
    }
    PostResult(DownloadStatus::Complete, DownloadError::Unknown);
}

// The address is logged first, because posting releases the current task. The pause comes after
// the result, so the owner is told without delay while the worker holds back before its next task.
void DownloadThread::OnDownloadFailed(DownloadError error, const std::string& message) {
    CLogger::LogError("DownloadThread::OnDownloadFinished() - download failed: " + currentTask_->url + ", error message:" + message);
    PostResult(DownloadStatus::Fail, error);
    Pause(kFailPause);
}

void DownloadThread::PostResult(DownloadStatus status, DownloadError error) {
    currentTask_->status = status;
    currentTask_->errorCode = error;
    {
        std::lock_guard lock(finishedTasks_->mutex);
        // Status and error are set before the push; taking the lock makes them visible to the
        // thread that collects the queue.
        finishedTasks_->tasks.push_back(currentTask_);
    }
    // From here the worker no longer owns the task, and Loop sees that it may take the next one.
    currentTask_.reset();
}

void DownloadThread::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(pauseMutex_);
    // The flag is tested before sleeping and after each wake-up, so Stop ends the pause early and
    // a pause begun after it returns at once.
    pauseCv_.wait_for(lock, duration, [&] { return isStop_.load(); });
}

const char* ToString(DownloadError error) {
    // Without a default branch, compilers can warn when a new enumerator has no name here.
    switch (error) {
        case DownloadError::Unknown: return "Unknown";
        case DownloadError::NetworkDisconnect: return "NetworkDisconnect";
        case DownloadError::NotFound: return "NotFound";
        case DownloadError::ServerMaintenance: return "ServerMaintenance";
        case DownloadError::DiskFull: return "DiskFull";
        case DownloadError::Timeout: return "Timeout";
        case DownloadError::MD5NotMatch: return "MD5NotMatch";
    }
    return "Unknown";
}

// "data//" and "/x/y" give "data/x/y". Only the ends that meet are trimmed, so separators inside
// either part stay; an empty folder gives a path that starts with '/'.
std::string JoinDownloadPath(const std::string& folder, const std::string& file) {
    std::string_view dir(folder);
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.remove_suffix(1);
    std::string_view name(file);
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    return std::string(dir) + "/" + std::string(name);
}

}  // namespace Framework::Download

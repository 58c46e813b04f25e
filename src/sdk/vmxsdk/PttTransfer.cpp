// The stand-in's voice service client. Upload, download and recognition are HTTP requests made on
// the library's own worker thread, one at a time; their completions wait in the callback queue for
// the next poll like every other callback.
//
// The service: POST <url>/upload with the file as the body answers the file id; GET
// <url>/files/<id> answers the file; GET <url>/text/<id>?lang=<language> answers the text. Every
// request carries the applied auth buffer in hex as "X-Vmx-Auth"; a refused buffer is 403, an
// unknown id 404.
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>

#include "sdk/vmxsdk/StandIn.h"
#include "sdk/vmxsdk/VmxTestControl.h"

namespace vmx {
namespace {

// The library's codes for the transfer steps.
constexpr int32_t kUploadFileAccess = 8193, kUploadSignCheck = 8194, kUploadNetwork = 8195;
constexpr int32_t kDownloadFileAccess = 12289, kDownloadSignCheck = 12290, kDownloadNetwork = 12291,
                  kDownloadRemoteFile = 12292;
constexpr int32_t kTextNetwork = 32770, kTextNoData = 32771;
constexpr int32_t kStreamUploadFailed = 32775, kStreamRecognitionFailed = 32777;

// Runs posted jobs one after another on a single thread, in the order they were posted. m_ guards
// the queue, the count and the stop flag; cv_ wakes the thread for work and idle_ wakes those who
// wait for it to finish.
class Worker {
public:
    Worker() : thread_([this] { Run(); }) {}
    // Blocks until the jobs already posted have run, since Run leaves its loop only on an empty
    // queue.
    ~Worker() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(m_);
            jobs_.push_back(std::move(job));
            // busy_ counts waiting and running jobs together, so WaitIdle cannot see zero in the
            // gap between a job leaving the queue and finishing.
            ++busy_;
        }
        cv_.notify_one();
    }
    // True once no job waits or runs; false when `ms` ran out first.
    bool WaitIdle(int32_t ms) {
        std::unique_lock lock(m_);
        return idle_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return busy_ == 0; });
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                // Past the wait, an empty queue means stop_ is set; while jobs remain they are
                // still run, even after a stop.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run without m_, so Post and WaitIdle are not held up by a slow request.
            job();
            {
                std::lock_guard lock(m_);
                // Lowered after the job has returned, so by the time WaitIdle answers true a
                // transfer's completion is already in the callback queue or dropped.
                --busy_;
            }
            idle_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_, idle_;
    std::deque<std::function<void()>> jobs_;
    int busy_ = 0;
    bool stop_ = false;
    // Declared last: members are built in order, and Run uses the mutex, the queue and the flags
    // as soon as the thread starts.
    std::thread thread_;
};

Worker& TheWorker() {
    static Worker w;
    return w;
}

// status counts only when reached is true. After a failed transfer body may hold part of an
// answer, so callers test reached first.
struct Reply {
    bool reached = false;  // false: no answer (unreachable, timed out)
    long status = 0;
    std::string body;
};

// The libcurl write callback, which may get one answer in several pieces. Returning less than the
// size given would make libcurl abort the transfer.
size_t Collect(char* p, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
}

// Two lowercase digits per byte, high half first: the bytes 10 and 243 give "0af3".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// One request; body set makes it a POST.
Reply Request(const Service& service, const std::string& path, const std::string* body) {
    Reply reply;
    // With no address set the reply stays unreached, and callers report it as their network code.
    if (service.url.empty()) return reply;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return reply;
    const std::string url = service.url + path;
    const std::string auth = "X-Vmx-Auth: " + Hex(service.auth);
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(service.timeoutMs));
    // Keeps libcurl from using signals for its timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (body != nullptr) {
        // libcurl does not copy this buffer, so body must outlive the perform call. The explicit
        // size lets the file contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    // An HTTP error status still counts as reached here, which is how 403 and 404 get to the
    // callers.
    if (curl_easy_perform(curl) == CURLE_OK) {
        reply.reached = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// Percent-encodes text for a URL, so "a/b" becomes "a%2Fb". The answer is empty when libcurl
// cannot do it.
std::string Escape(const std::string& text) {
    std::string out;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return out;
    if (char* e = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()))) {
        out = e;
        curl_free(e);
    }
    curl_easy_cleanup(curl);
    return out;
}

// A file that cannot be opened gives nullopt, while an empty file gives an empty string.
std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// (code, file id) of an upload.
std::pair<int32_t, std::string> Upload(const Service& service, const std::string& path) {
    const auto file = ReadAll(path);
    if (!file) return {kUploadFileAccess, ""};
    const Reply r = Request(service, "/upload", &*file);
    if (!r.reached) return {kUploadNetwork, ""};
    if (r.status == 403) return {kUploadSignCheck, ""};
    // A 200 without a body has no file id to hand back, so it counts as a failure too.
    if (r.status != 200 || r.body.empty()) return {kUploadNetwork, ""};
    return {kOk, r.body};
}

// (code, text) of a recognition.
std::pair<int32_t, std::string> Recognise(const Service& service, const std::string& id, const std::string& language) {
    const Reply r = Request(service, "/text/" + Escape(id) + "?lang=" + Escape(language), nullptr);
    if (!r.reached) return {kTextNetwork, ""};
    // A refused auth buffer has no code of its own here; 403 and 404 both end as kTextNoData. An
    // empty text with 200 is a success.
    if (r.status != 200) return {kTextNoData, ""};
    return {kOk, r.body};
}

int32_t Download(const Service& service, const std::string& id, const std::string& path) {
    const Reply r = Request(service, "/files/" + Escape(id), nullptr);
    if (!r.reached) return kDownloadNetwork;
    if (r.status == 403) return kDownloadSignCheck;
    if (r.status != 200) return kDownloadRemoteFile;
    // Opened after the status checks, so a refused or failed request leaves an existing file at
    // path as it was.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
    // A failed open or write leaves the stream in error, and the flush brings out errors of
    // buffered data before the result is chosen.
    return out.flush() ? kOk : kDownloadFileAccess;
}

bool TheWorkerIdle(int32_t ms) { return TheWorker().WaitIdle(ms); }

void Transfer(std::function<std::function<void()>(const Service&)> job) {
    // Runs once, before the first job is posted and so before a job can use libcurl.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
    // Copied under the caller's lock, so the job needs no lock for its settings and later changes
    // affect later transfers.
    Service service{S().serviceUrl, S().transferTimeoutMs, S().pttAuth};
    const std::uint64_t generation = S().generation;
    TheWorker().Post([job = std::move(job), service = std::move(service), generation] {
        // The requests run before the lock is taken, so entries and polls go on meanwhile.
        std::function<void()> done = job(service);
        std::lock_guard lock(Mutex());
        // A job posted at generation 4 that ends after a reset finds 5, and its completion is
        // dropped.
        if (S().generation == generation) Queue(Kind::Other, std::move(done));
    });
}

void UploadAndRecognise(Take take) {
    Transfer([fn = take.stream, path = take.path, language = take.language](const Service& service) {
        auto [code, id] = Upload(service, path);
        std::string text;
        if (code != kOk) {
            // The step's own code is replaced: an unreadable file is 8193 from Upload but 32775
            // for the streaming callback.
            code = kStreamUploadFailed;
        } else {
            auto [textCode, result] = Recognise(service, id, language);
            // When recognition fails, the file id of the finished upload is still reported, with
            // an empty text.
            code = textCode == kOk ? kOk : kStreamRecognitionFailed;
            text = std::move(result);
        }
        return std::function<void()>([fn, path, id = std::move(id), text = std::move(text), code = code] {
            fn(code, path.c_str(), id.c_str(), text.c_str());
        });
    });
}

}  // namespace vmx

using vmx::Mutex;
using vmx::S;

extern "C" {

void VmxTest_SetServiceUrl(const char* url) {
    std::lock_guard lock(Mutex());
    S().serviceUrl = vmx::Copy(url);
}

// Takes no Mutex(): the worker needs it to queue a completion, so holding it here would block the
// very job being waited for.
int32_t VmxTest_WaitTransfers(int32_t timeoutMs) { return vmx::TheWorkerIdle(timeoutMs) ? 1 : 0; }

void VmxTest_SetTransferTimeout(int32_t ms) {
    std::lock_guard lock(Mutex());
    // Zero or a negative value brings back the default.
    S().transferTimeoutMs = ms > 0 ? ms : 5000;
}

}  // extern "C"

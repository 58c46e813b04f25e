/*
 * Builds form bodies and runs HTTP and file transfers on one worker thread around a curl multi
 * handle. SendWebRequest copies the request's settings into a shared WebTransfer and submits it;
 * the worker's curl callbacks gather the answer in an Active; Finish publishes it under the
 * transfer's mutex and posts a job to the service loop, where Sync copies it into the request and
 * runs the handlers. Settings must be made before sending. Abort and the destructor only raise
 * flags and wake the worker, they never wait for it.
 */
#include "engine/WebRequest.h"

#include "engine/Diagnostics.h"
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/Diagnostics.h"
#include "engine/ServiceLoop.h"
#include "engine/WebRequestTestControl.h"

namespace engine {

using Clock = std::chrono::steady_clock;
using Header = std::pair<std::string, std::string>;

// ---------------------------------------------------------------------------------------------
// WebForm

namespace {

void AppendEncoded(std::string& out, std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    // The unsigned type matters: bytes above 127 must give a shift result of 8 to 15 as an index
    // into hex. Text is encoded byte by byte, so "a b&" becomes "a+b%26" and a two-byte UTF-8
    // letter becomes two escapes.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Header lines from curl end in CR LF, so line breaks are cut at the back as well as blanks.
    // The result is a view into the caller's buffer.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// RFC 9110 token characters.
bool IsToken(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        // The range test must come before strchr, which would also match a zero byte against the
        // string's terminator. Bytes from 127 up are refused too.
        if (c <= 32 || c >= 127 || std::strchr("\"(),/:;<=>?@[\\]{}", c) != nullptr) return false;
    }
    return true;
}

}  // namespace

void WebForm::AddField(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void WebForm::AddField(std::string name, int value) { AddField(std::move(name), std::to_string(value)); }

void WebForm::AddBinaryData(std::string name, std::string bytes) {
    binaryFields_.emplace_back(std::move(name), std::move(bytes));
}

// A single binary field turns the whole form into multipart. Body makes the same test, so take
// both from the form after its last field is added, or the type and the body will disagree.
std::string WebForm::ContentType() const {
    return binaryFields_.empty() ? std::string(kContentType) : std::string("multipart/form-data; boundary=") + kBoundary;
}

namespace {

// A part's name inside its quoted header: quotes and line breaks would end the header early.
std::string PartName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string WebForm::Body() const {
    if (binaryFields_.empty()) return Encode();
    std::string body;
    const std::string open = std::string("--") + kBoundary + "\r\n";
    // Text parts come before binary parts whatever the order of adding; within each kind the order
    // is kept.
    for (const auto& [name, value] : fields_) {
        body += open + "Content-Disposition: form-data; name=\"" + PartName(name) + "\"\r\n\r\n" + value + "\r\n";
    }
    for (const auto& [name, bytes] : binaryFields_) {
        body += open + "Content-Disposition: form-data; name=\"" + PartName(name) + "\"; filename=\"" + PartName(name) +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    }
    // The last boundary carries two extra dashes, which is how a multipart reader knows that no
    // part follows.
    return body + "--" + kBoundary + "--\r\n";
}

std::string WebForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Once a field is written, out holds at least its "=", so this test works even when the
        // first name and value are empty. Fields a=1 and b="x y" give "a=1&b=x+y".
        if (!out.empty()) out += '&';
        AppendEncoded(out, name);
        out += '=';
        AppendEncoded(out, value);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// What the worker and the main thread share of one request.

namespace detail {

// Held jointly by the request, the worker and posted jobs, so it outlives whichever lets go first.
// The settings need no lock: they are written before Submit, and its mutex hands them over.
struct WebTransfer {
    // Fixed before the worker sees the transfer.
    std::string url;
    bool post = false;
    std::string body;
    std::vector<std::string> headerLines;  // "Name: value"
    long timeoutMs = 0;
    long stallSeconds = 0;
    std::string file;
    bool append = false;
    Clock::time_point sentAt;
    std::weak_ptr<WebRequest> owner;  // main thread only

    std::atomic<bool> cancel{false};     // abort requested, or the owner is gone
    std::atomic<bool> ownerGone{false};  // nothing needs to be posted any more
    // A read of a local file that the simulated clock waits for (see WaitForLocalFiles); the
    // worker clears it once, when the transfer's outcome is posted or the transfer is delayed.
    std::atomic<bool> countedLocal{false};

    std::mutex mutex;
    // Guarded by `mutex`: what the worker publishes for the main thread.
    uint64_t dlNow = 0, dlTotal = 0, ulNow = 0, ulTotal = 0;
    long responseCode = 0;
    bool progressPosted = false;
    bool finished = false;
    WebRequest::Result result = WebRequest::Result::InProgress;
    std::string error;
    std::vector<Header> headers;
    std::string data;

    // Main thread, from a posted job.
    static void Deliver(const std::shared_ptr<WebTransfer>& t) {
        // Locking the weak pointer keeps the request alive through Sync; when the request is gone
        // the job does nothing. It must not be locked on the worker, which could then end up
        // destroying the request there.
        if (auto owner = t->owner.lock()) owner->Sync();
    }

    // Worker: hands new progress to the main thread. At most one progress job is pending at a time.
    static void PostProgress(const std::shared_ptr<WebTransfer>& t) {
        {
            std::lock_guard lock(t->mutex);
            // Sync clears progressPosted under the same mutex as it reads the numbers, so figures
            // published before that are picked up by the pending job and later ones post a new
            // job.
            if (t->progressPosted || t->ownerGone) return;
            t->progressPosted = true;
        }
        ServiceLoop::Post([t] { Deliver(t); });
    }
};

}  // namespace detail

using detail::WebTransfer;

// ---------------------------------------------------------------------------------------------
// The worker: one thread running every transfer through one curl multi handle.

namespace {

// The worker's own state for one transfer. Curl keeps raw pointers to this object and its error
// buffer, so it lives behind a unique_ptr, cannot be copied, and stays at one address while it
// moves between lists.
struct Active {
    std::shared_ptr<WebTransfer> t;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    FILE* file = nullptr;
    bool fileOpened = false;
    std::string data;
    std::string statusLine;
    std::vector<Header> headers;
    std::string writeError;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::optional<WebRequestFault> fault;
    Clock::time_point dueAt;  // start (or failure) time of a delayed transfer
    uint64_t dlNow = 0, dlTotal = 0, ulNow = 0, ulTotal = 0;
    long responseCode = 0;

    Active() = default;
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
    ~Active() {
        if (file != nullptr) std::fclose(file);
        // The easy handle goes before the header list, since curl uses the list without copying
        // it. The handle must already have left the multi handle.
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headerList != nullptr) curl_slist_free_all(headerList);
    }

    std::optional<Clock::time_point> Deadline() const {
        if (t->timeoutMs <= 0) return std::nullopt;
        // Counted from the send, not from the start of the transfer, so time spent queued or
        // delayed uses up the timeout as well.
        return t->sentAt + std::chrono::milliseconds(t->timeoutMs);
    }

    long CurrentStatus() const {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Closes the download file; a failure to flush it is a write failure.
    void CloseFile() {
        if (file == nullptr) return;
        // Buffered bytes may reach the disk only here, so a full disk can first show up at
        // closing. An earlier write error is kept, as it is nearer the cause.
        if (std::fclose(file) != 0 && writeError.empty()) {
            writeError = "Cannot write file " + t->file + ": " + std::strerror(errno);
        }
        file = nullptr;
    }

    bool OpenFile() {
        // Set even when opening fails: it means that opening was tried. OnBody then sees a null
        // file and does not try again for later data.
        fileOpened = true;
        // c_str() would end at the zero byte and open a different, shorter path.
        if (t->file.find('\0') != std::string::npos) {
            writeError = "Cannot open file " + t->file.substr(0, t->file.find('\0')) + ": invalid path";
            return false;
        }
        file = std::fopen(t->file.c_str(), t->append ? "ab" : "wb");
        if (file == nullptr) {
            writeError = "Cannot open file " + t->file + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
};

// Curl calls this for each piece of the body. Returning anything but n makes curl end the transfer
// with a write error, and Completed then reports the text left in writeError. The file is opened
// at the first piece, so a connection that fails or an error answer leaves an existing file as it
// was.
size_t OnBody(char* ptr, size_t size, size_t count, void* user) {
    auto& a = *static_cast<Active*>(user);
    const size_t n = size * count;
    // An error answer's body never reaches the download file.
    if (!a.t->file.empty() && a.CurrentStatus() < 400) {
        if (!a.fileOpened && !a.OpenFile()) return 0;
        if (a.file == nullptr) return 0;
        if (std::fwrite(ptr, 1, n, a.file) != n) {
            a.writeError = "Cannot write file " + a.t->file + ": " + std::strerror(errno);
            return 0;
        }
        return n;
    }
    a.data.append(ptr, n);
    return n;
}

size_t OnHeader(char* ptr, size_t size, size_t count, void* user) {
    auto& a = *static_cast<Active*>(user);
    const size_t n = size * count;
    std::string_view line = Trim(std::string_view(ptr, n));
    if (line.starts_with("HTTP/")) {
        // A new answer (after a redirect or an interim 1xx): only the last one's headers count.
        a.statusLine = std::string(line);
        a.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        // Only the first colon splits the line, so a value such as an address with a port keeps
        // its own colons. Lines without a name, among them the blank line that ends the headers,
        // are skipped.
        a.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    return n;
}

// Curl calls this often, also when nothing has moved. Comparing with the worker's own copy first
// avoids taking the lock and posting a job for unchanged figures. Returning 0 lets the transfer go
// on; another value would abort it.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto& a = *static_cast<Active*>(user);
    const long code = a.CurrentStatus();
    // Unknown or negative sizes become 0, which Sync takes as "no total known" and leaves the
    // progress fraction alone.
    auto u = [](curl_off_t v) { return v > 0 ? static_cast<uint64_t>(v) : uint64_t{0}; };
    if (u(dlTotal) == a.dlTotal && u(dlNow) == a.dlNow && u(ulTotal) == a.ulTotal && u(ulNow) == a.ulNow &&
        code == a.responseCode) {
        return 0;
    }
    a.dlTotal = u(dlTotal);
    a.dlNow = u(dlNow);
    a.ulTotal = u(ulTotal);
    a.ulNow = u(ulNow);
    a.responseCode = code;
    {
        std::lock_guard lock(a.t->mutex);
        a.t->dlTotal = a.dlTotal;
        a.t->dlNow = a.dlNow;
        a.t->ulTotal = a.ulTotal;
        a.t->ulNow = a.ulNow;
        a.t->responseCode = code;
    }
    WebTransfer::PostProgress(a.t);
    return 0;
}

// The error text of a failed transfer.
std::string TransferError(CURLcode rc, const char* detail) {
    // Common failures get fixed texts; the rest use curl's detailed message, or its general one
    // when the buffer is empty. Callers that fail before curl runs pass a null detail.
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT: return "Request timeout";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return "Cannot resolve destination host";
        case CURLE_COULDNT_CONNECT: return "Cannot connect to destination host";
        case CURLE_UNSUPPORTED_PROTOCOL: return "Unsupported protocol";
        case CURLE_URL_MALFORMAT: return "Malformed URL";
        default: break;
    }
    if (detail != nullptr && detail[0] != '\0') return detail;
    return curl_easy_strerror(rc);
}

// Cleared when the service shuts down at exit; constant-initialised, so it is valid throughout.
constinit std::atomic<bool> g_serviceAlive{true};

// Local file reads submitted and not yet handed back to the main thread.
std::mutex g_localMutex;
std::condition_variable g_localDone;
int g_localInFlight = 0;

void CountLocal(WebTransfer& t) {
    std::lock_guard lock(g_localMutex);
    t.countedLocal = true;
    ++g_localInFlight;
}

void UncountLocal(WebTransfer& t) {
    // The exchange makes a second call harmless. A delayed local read is uncounted in Accept and
    // passes here again in Finish, but must lower the count only once.
    if (!t.countedLocal.exchange(false)) return;
    std::lock_guard lock(g_localMutex);
    if (--g_localInFlight == 0) g_localDone.notify_all();
}

class WebService {
public:
    // Null once the service has shut down (at exit).
    static WebService* Instance() {
        // Built on first use, which also starts the worker thread. Callers must handle null,
        // because requests may still be destroyed while the program exits.
        static WebService service;
        return g_serviceAlive ? &service : nullptr;
    }

    void Submit(std::shared_ptr<WebTransfer> t) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(t));
        }
        // A wakeup sent while the worker is not yet polling makes its next poll return at once, so
        // a transfer queued just before the poll does not sit out the wait.
        curl_multi_wakeup(multi_);
    }

    void Wake() { curl_multi_wakeup(multi_); }

private:
    WebService() {
        // The worker posts to the service loop until it is joined; touching the loop first makes
        // sure it is destroyed after this service at exit.
        ServiceLoop::RemoveTicker(0);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Started last, since Run uses the multi handle from its first pass.
        thread_ = std::thread([this] { UnhandledException::Guard("web request worker", [this] { Run(); }); });
    }

    ~WebService() {
        // Cleared first, so that later calls to Instance give null. The thread must be joined
        // before the multi handle is cleaned up, as Run uses that handle until it returns.
        g_serviceAlive = false;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    void Run() {
        for (;;) {
            std::vector<std::shared_ptr<WebTransfer>> incoming;
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Swapping empties the queue in one short lock, so Submit never waits while
                // transfers are being set up.
                incoming.swap(incoming_);
            }
            // Taken after the swap, so it is not earlier than the sentAt of any transfer just
            // received. A fault with no delay is therefore due in this same pass.
            const auto now = Clock::now();
            for (auto& t : incoming) Accept(std::move(t));
            PassDelayed(now);
            CancelRunning();

            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = std::find_if(running_.begin(), running_.end(),
                                       [&](const auto& a) { return a->easy == msg->easy_handle; });
                if (it == running_.end()) continue;
                std::unique_ptr<Active> a = std::move(*it);
                running_.erase(it);
                curl_multi_remove_handle(multi_, a->easy);
                Completed(*a, msg->data.result);
            }

            curl_multi_poll(multi_, nullptr, 0, WaitMs(Clock::now()), nullptr);
        }
        // At shutdown the remaining transfers are dropped without an outcome being posted. Their
        // handles must leave the multi handle before the destructors clean them up.
        for (auto& a : running_) curl_multi_remove_handle(multi_, a->easy);
        running_.clear();
        delayed_.clear();
    }

    void Accept(std::shared_ptr<WebTransfer> t) {
        auto a = std::make_unique<Active>();
        a->t = std::move(t);
        a->fault = detail::TakeWebRequestFault(a->t->url);
        if (a->fault) {
            // A deliberately slow transfer is not waited for.
            UncountLocal(*a->t);
            // A negative delay counts as none. With a delay of 1.5 the transfer is due 1.5 seconds
            // after it was sent, not after it was accepted here.
            a->dueAt = a->t->sentAt + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(std::max(0.0, a->fault->delaySeconds)));
            delayed_.push_back(std::move(a));
        } else {
            Begin(std::move(a));
        }
    }

    // Delayed transfers whose time has come start, fail as injected, or time out first.
    void PassDelayed(Clock::time_point now) {
        for (auto it = delayed_.begin(); it != delayed_.end();) {
            Active& a = **it;
            auto deadline = a.Deadline();
            // The order of the tests decides the outcome: an abort wins, then a timeout that falls
            // no later than the due time. With a 2 s timeout and a 5 s delay the request times out
            // at 2 s; with a 1 s delay it starts at 1 s and has 1 s left.
            if (a.t->cancel) {
                Finish(a, WebRequest::Result::ConnectionError, "Request aborted");
            } else if (deadline && *deadline <= a.dueAt && now >= *deadline) {
                Finish(a, WebRequest::Result::ConnectionError, TransferError(CURLE_OPERATION_TIMEDOUT, nullptr));
            } else if (now >= a.dueAt && !a.fault->error.empty()) {
                // An injected status above 0 makes this an error answer from the server; without
                // one it counts as a failed connection.
                a.responseCode = a.fault->responseCode;
                Finish(a, a.fault->responseCode > 0 ? WebRequest::Result::ProtocolError
                                                    : WebRequest::Result::ConnectionError,
                       a.fault->error);
            } else if (now >= a.dueAt) {
                Begin(std::move(*it));
            } else {
                ++it;
                continue;
            }
            it = delayed_.erase(it);
        }
    }

    void CancelRunning() {
        for (auto it = running_.begin(); it != running_.end();) {
            if (!(*it)->t->cancel) {
                ++it;
                continue;
            }
            // The transfer is taken out of the list before it is finished, so it stays alive until
            // the end of this block. Whatever was already written to a download file remains on
            // disk.
            std::unique_ptr<Active> a = std::move(*it);
            it = running_.erase(it);
            curl_multi_remove_handle(multi_, a->easy);
            a->CloseFile();
            Finish(*a, WebRequest::Result::ConnectionError, "Request aborted");
        }
    }

    int WaitMs(Clock::time_point now) const {
        // Sleeps until the nearest due time or deadline, at most a second. Rounding up keeps the
        // worker from waking just too early and spinning: 0.4 ms becomes 1 ms. Times already past
        // give 0.
        auto wait = std::chrono::milliseconds(1000);
        for (const auto& a : delayed_) {
            auto until = a->dueAt;
            if (auto d = a->Deadline(); d && *d < until) until = *d;
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(until - now));
        }
        return static_cast<int>(std::max<long long>(0, wait.count()));
    }

    // Takes ownership. On each early return the Active is finished and then destroyed here; only a
    // transfer that the multi handle accepted goes on to running_.
    void Begin(std::unique_ptr<Active> owned) {
        Active& a = *owned;
        const WebTransfer& t = *a.t;
        if (t.cancel) return Finish(a, WebRequest::Result::ConnectionError, "Request aborted");
        long timeoutMs = 0;
        if (auto deadline = a.Deadline()) {
            // Only the time left is given to curl: a 2000 ms timeout after a 500 ms delay leaves
            // 1500. Zero must not get through, as curl reads it as no timeout at all.
            timeoutMs = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (timeoutMs <= 0) {
                return Finish(a, WebRequest::Result::ConnectionError, TransferError(CURLE_OPERATION_TIMEDOUT, nullptr));
            }
        }
        // An embedded NUL would silently cut the address short: a different request.
        if (t.url.find('\0') != std::string::npos) {
            return Finish(a, WebRequest::Result::ConnectionError, TransferError(CURLE_URL_MALFORMAT, nullptr));
        }
        a.easy = curl_easy_init();
        if (a.easy == nullptr) return Finish(a, WebRequest::Result::ConnectionError, "Cannot create the request");

        CURL* e = a.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // Narrower than the list above: a file address may be requested directly, but a redirect
        // cannot lead to one.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
        // Keeps curl from using signals for its timeouts, which does not work in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a.errorBuffer);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        if (t.stallSeconds > 0) {
            // Below one byte a second for the whole span: nothing arrived.
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, t.stallSeconds);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
        }
        for (const auto& line : t.headerLines) a.headerList = curl_slist_append(a.headerList, line.c_str());
        // Curl keeps the pointer only, so the list is stored in the Active and freed after the
        // handle.
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, a.headerList);
        if (t.post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The explicit size lets the body contain zero bytes. Curl does not copy the body,
            // which stays valid because the Active holds the transfer.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        }
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &a);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &a);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &a);
        // Certificate and host-name checks are curl's defaults and stay on.

        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            return Finish(a, WebRequest::Result::ConnectionError, "Cannot start the request");
        }
        // Moving the pointer leaves the object where it is, so the addresses given to curl above
        // still hold.
        running_.push_back(std::move(owned));
    }

    void Completed(Active& a, CURLcode rc) {
        a.responseCode = a.CurrentStatus();
        // Closed before writeError is tested, so that a failed flush turns an otherwise good
        // download into a failure.
        a.CloseFile();
        // Tested before rc: when OnBody refuses data, curl reports only a general write error,
        // while writeError names the file and the cause.
        if (!a.writeError.empty()) {
            return Finish(a, WebRequest::Result::DataProcessingError, a.writeError);
        }
        if (rc != CURLE_OK) return Finish(a, WebRequest::Result::ConnectionError, TransferError(rc, a.errorBuffer));
        // Curl counts a 404 as a completed transfer, so error answers are sorted out here. Their
        // body is in data, even when a download file was asked for.
        if (a.responseCode >= 400) {
            std::string status = a.statusLine.empty() ? "HTTP/1.1 " + std::to_string(a.responseCode) : a.statusLine;
            return Finish(a, WebRequest::Result::ProtocolError, status);
        }
        // An empty answer still leaves the download file in place.
        if (!a.t->file.empty() && !a.fileOpened) {
            // Opening alone creates the file, or empties an old one; in append mode the old
            // content stays.
            if (a.OpenFile()) a.CloseFile();
            if (!a.writeError.empty()) return Finish(a, WebRequest::Result::DataProcessingError, a.writeError);
        }
        Finish(a, WebRequest::Result::Success, "");
    }

    void Finish(Active& a, WebRequest::Result result, std::string error) {
        // Does nothing if the file is already closed. An error found here is not reported, which
        // is why Completed closes the file itself beforehand.
        a.CloseFile();
        auto& t = *a.t;
        {
            std::lock_guard lock(t.mutex);
            t.dlNow = a.dlNow;
            t.dlTotal = a.dlTotal;
            t.ulNow = a.ulNow;
            t.ulTotal = a.ulTotal;
            t.responseCode = a.responseCode;
            t.finished = true;
            t.result = result;
            t.error = std::move(error);
            t.headers = std::move(a.headers);
            t.data = std::move(a.data);
        }
        if (!t.ownerGone) ServiceLoop::Post([tp = a.t] { WebTransfer::Deliver(tp); });
        // Comes after the post, so when WaitForLocalFiles sees zero, the jobs that deliver those
        // reads are already queued.
        UncountLocal(t);
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebTransfer>> incoming_;  // guarded by mutex_
    bool stop_ = false;                                   // guarded by mutex_
    std::thread thread_;
    // Worker thread only.
    std::vector<std::unique_ptr<Active>> delayed_;
    std::vector<std::unique_ptr<Active>> running_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// WebRequest

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_shared<WebRequest>(Token{}, std::move(url), "GET");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form) {
    return Post(std::move(url), form.Body(), form.ContentType());
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto r = std::make_shared<WebRequest>(Token{}, std::move(url), "POST");
    r->body_ = std::move(body);
    r->contentType_ = std::move(contentType);
    return r;
}

WebRequest::WebRequest(Token, std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

WebRequest::~WebRequest() {
    if (!transfer_) return;
    // Raised before cancel, so a worker that sees the cancellation also sees that no one is left
    // to notify, and posts nothing.
    transfer_->ownerGone = true;
    transfer_->cancel = true;
    if (auto* service = WebService::Instance()) service->Wake();
}

void WebRequest::CheckNotSent() const {
    if (sent_) throw std::logic_error("the web request to " + url_ + " has already been sent");
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    CheckNotSent();
    if (!IsToken(name)) throw std::invalid_argument("invalid header name \"" + name + "\"");
    // A line break would end the header and begin another one, and a zero byte would cut the line
    // short when it is passed to curl as a C string.
    if (value.find_first_of("\r\n", 0) != std::string::npos || value.find('\0') != std::string::npos) {
        throw std::invalid_argument("invalid value of header \"" + name + "\"");
    }
    for (auto& [n, v] : requestHeaders_) {
        // Setting a header again replaces its value but keeps its place and the spelling first
        // used: "accept" after "Accept" changes only the value.
        if (EqualsNoCase(n, name)) {
            v = value;
            return;
        }
    }
    requestHeaders_.emplace_back(name, value);
}

void WebRequest::SetTimeout(int seconds) {
    CheckNotSent();
    // Zero and negative values both mean no timeout.
    timeoutSeconds_ = std::max(0, seconds);
}

void WebRequest::SetStallTimeout(int seconds) {
    CheckNotSent();
    stallSeconds_ = std::max(0, seconds);
}

void WebRequest::SetDownloadFile(std::string path, bool append) {
    CheckNotSent();
    downloadFile_ = std::move(path);
    append_ = append;
}

void WebRequest::OnCompleted(std::function<void(WebRequest&)> handler) {
    if (!handler) return;
    if (done_) {
        // Once the request is done, the handler runs inside this call, before it returns;
        // otherwise it waits for Sync.
        handler(*this);
    } else {
        completed_.push_back(std::move(handler));
    }
}

// A request can be sent only once; a second call throws. Everything the worker needs is copied
// before Submit, because it reads the settings without a lock.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    CheckNotSent();
    sent_ = true;
    auto t = std::make_shared<WebTransfer>();
    t->url = url_;
    t->post = method_ == "POST";
    t->body = body_;
    bool hasContentType = false;
    for (const auto& [name, value] : requestHeaders_) {
        // "Name:" alone would make curl drop the header; "Name;" sends it empty.
        t->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
        hasContentType = hasContentType || EqualsNoCase(name, "Content-Type");
    }
    // A Content-Type set by the caller, in any letter case, takes precedence over the one from the
    // form.
    if (t->post && !hasContentType && !contentType_.empty()) t->headerLines.push_back("Content-Type: " + contentType_);
    t->timeoutMs = static_cast<long>(timeoutSeconds_) * 1000;
    t->stallSeconds = stallSeconds_;
    t->file = downloadFile_;
    t->append = append_;
    t->sentAt = Clock::now();
    t->owner = weak_from_this();
    // An abort made before sending still counts: the worker gets the transfer already cancelled
    // and finishes it as aborted.
    t->cancel = abortRequested_;
    transfer_ = t;

    auto operation = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    operation_ = operation;
    if (auto* service = WebService::Instance()) {
        // Counted before Submit, since the worker could finish the read and try to uncount it
        // first.
        if (url_.starts_with("file:")) CountLocal(*t);
        service->Submit(std::move(t));
    }
    return operation;
}

bool WebRequest::WaitForLocalFiles(double maxSeconds) {
    std::unique_lock lock(g_localMutex);
    // True at once when nothing is in flight, false when the time runs out first. It covers local
    // reads of all requests, not just this caller's.
    return g_localDone.wait_for(lock, std::chrono::duration<double>(maxSeconds), [] { return g_localInFlight == 0; });
}

void WebRequest::Abort() {
    if (done_) return;
    // The result does not change yet. After a send, the outcome still arrives through Sync, which
    // reports it as aborted even if the worker had finished in the meantime.
    abortRequested_ = true;
    if (transfer_) {
        transfer_->cancel = true;
        if (auto* service = WebService::Instance()) service->Wake();
    }
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    for (const auto& [n, v] : headers_) {
        // The first match wins when a header is repeated. An absent header and an empty one both
        // give an empty string.
        if (EqualsNoCase(n, name)) return v;
    }
    return {};
}

void WebRequest::Sync() {
    // A progress job may run after the one that brought the outcome; the moved-out strings must
    // not be read again.
    if (done_ || !transfer_) return;
    auto self = shared_from_this();  // a completion handler may drop the last outside handle
    bool finished = false;
    {
        auto& t = *transfer_;
        std::lock_guard lock(t.mutex);
        t.progressPosted = false;
        downloadedBytes_ = t.dlNow;
        uploadedBytes_ = t.ulNow;
        responseCode_ = t.responseCode;
        if (t.dlTotal > 0) {
            // Progress never goes back: 30 of 120 bytes gives 0.25, and a later 20 of 200 leaves
            // it there. It is also capped at 1.
            downloadProgress_ = std::max(downloadProgress_, std::min(1.0f, float(double(t.dlNow) / double(t.dlTotal))));
        }
        if (t.ulTotal > 0) {
            uploadProgress_ = std::max(uploadProgress_, std::min(1.0f, float(double(t.ulNow) / double(t.ulTotal))));
        }
        if (t.finished) {
            finished = true;
            result_ = t.result;
            error_ = std::move(t.error);
            headers_ = std::move(t.headers);
            data_ = std::move(t.data);
        }
    }
    if (finished) {
        done_ = true;
        if (abortRequested_) {
            // The caller asked to stop before it saw an outcome: whatever the worker got, it is
            // reported as aborted.
            result_ = Result::ConnectionError;
            error_ = "Request aborted";
            // Only the result, error and data are replaced; the response code and headers stay as
            // the worker delivered them.
            data_.clear();
        }
    }
    // Updated after the request's own fields and before the handlers, so both the operation and
    // the handlers see the final state.
    if (auto operation = operation_.lock()) operation->Update(downloadProgress(), done_);
    if (finished) {
        // The list is moved out first. A handler that calls OnCompleted finds done_ set and its
        // new handler runs directly, without changing the list walked here.
        auto handlers = std::move(completed_);
        completed_.clear();
        for (auto& h : handlers) h(*this);
    }
}

}  // namespace engine

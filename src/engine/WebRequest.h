// Web requests: GET and POST over HTTP(S) (and reads of file:// URLs), run by one worker thread;
// redirects are followed to http(s) addresses only.
// A request is set up on the main thread, sent, and then seen on the main thread only: its
// progress, completion and results change during engine::ServiceLoop::Tick(), never in between,
// so a caller that polls once a frame sees one consistent state. TLS certificates and host names
// are always verified.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Type.h"

namespace engine {

namespace detail {
struct WebTransfer;
}

class WebRequestAsyncOperation;

// Fields of a web form: posted URL-encoded while all are text, as multipart form data once a
// binary field is added.
class WebForm : public Typed {
    KIV_TYPE(WebForm, Typed, "Engine.WebForm")

    static constexpr const char* kContentType = "application/x-www-form-urlencoded";
    static constexpr const char* kBoundary = "kivFormBoundary7MA4YWxkTrZu0gW";

    void AddField(std::string name, std::string value);
    void AddField(std::string name, int value);
    // A binary field, sent as a file part of that name (application/octet-stream).
    void AddBinaryData(std::string name, std::string bytes);

    // The body and its content type as posted.
    std::string Body() const;
    std::string ContentType() const;

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
    // "name=value&..." with names and values percent-encoded as UTF-8 bytes, blanks as "+".
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<std::pair<std::string, std::string>> binaryFields_;
};

class WebRequest : public Typed, public std::enable_shared_from_this<WebRequest> {
    KIV_TYPE(WebRequest, Typed, "Engine.WebRequest")

private:
    struct Token {
        explicit Token() = default;
    };

public:
    enum class Result {
        InProgress,           // not sent, or not done yet
        Success,
        ConnectionError,      // no answer: resolve, connect, time-out, abort, transport failure
        ProtocolError,        // the server answered with a status of 400 or above
        DataProcessingError,  // the answer could not be stored (the download file)
    };

    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, const WebForm& form);
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

    // Any thread. Blocks until every sent request for a local file ("file:" address) has its
    // outcome posted to the main thread, or `maxSeconds` pass; true when none is left. The player's
    // simulated clock waits here so that reading the package takes the same frames on a busy
    // machine as on an idle one.
    static bool WaitForLocalFiles(double maxSeconds);

    // Through Get and Post.
    WebRequest(Token, std::string url, std::string method);
    // Dropping the last handle of a running request abandons its transfer; nothing is reported.
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Set-up; each throws std::logic_error once the request has been sent.
    // A header name must be a token and a value must not hold line breaks (std::invalid_argument).
    void SetRequestHeader(const std::string& name, const std::string& value);
    // Limit of the whole transfer in seconds; 0 (the default) for none.
    void SetTimeout(int seconds);
    // Fails the request ("Request timeout") when no byte arrives for this many seconds: while it
    // connects, waits for the answer or reads the body. 0 (the default) for no such limit.
    void SetStallTimeout(int seconds);
    // Stores a successful answer's body in `path` instead of memory: from the start of the file,
    // or after its present content with `append` (to continue a partial download with a Range
    // header). The file is written only by answers below status 400; an error answer's body stays
    // in memory, so a partial file is never spoiled by an error page.
    void SetDownloadFile(std::string path, bool append);

    // Runs `handler` once on the main thread when the request is done (at once when it already is).
    void OnCompleted(std::function<void(WebRequest&)> handler);

    // Starts the transfer and returns at once. Sending twice is an error (std::logic_error).
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
    // Stops the transfer; the request completes with ConnectionError "Request aborted" during a
    // following Tick(). A part of a file download already written stays in the file.
    void Abort();

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }
    int timeout() const { return timeoutSeconds_; }
    int stallTimeout() const { return stallSeconds_; }

    // The state the main thread sees.
    bool isSent() const { return sent_; }
    bool isDone() const { return done_; }
    Result result() const { return result_; }
    bool isNetworkError() const { return result_ == Result::ConnectionError; }
    bool isHttpError() const { return result_ == Result::ProtocolError; }
    // Empty while running and on success; "HTTP/1.1 404 Not Found" for an error status.
    const std::string& error() const { return error_; }
    // HTTP status of the answer, 0 before it arrives and for file:// reads.
    long responseCode() const { return responseCode_; }
    // Case-insensitive; "" when the answer has no such header.
    std::string GetResponseHeader(std::string_view name) const;
    // The answer's headers in arrival order (of the last answer when redirected).
    const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const { return headers_; }
    // 0..1, never decreasing; 1 once done, whatever the outcome.
    float downloadProgress() const { return done_ ? 1.0f : downloadProgress_; }
    float uploadProgress() const { return done_ ? 1.0f : uploadProgress_; }
    uint64_t downloadedBytes() const { return downloadedBytes_; }
    uint64_t uploadedBytes() const { return uploadedBytes_; }
    // The body once done: the whole answer for an in-memory download, an error answer's body for
    // a file download, otherwise empty.
    const std::string& data() const { return data_; }

private:
    friend struct detail::WebTransfer;
    void CheckNotSent() const;
    // Main thread: takes over what the worker has published.
    void Sync();

    std::string url_;
    std::string method_;
    std::string body_;
    std::string contentType_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    int timeoutSeconds_ = 0;
    int stallSeconds_ = 0;
    std::string downloadFile_;
    bool append_ = false;

    bool sent_ = false;
    bool done_ = false;
    bool abortRequested_ = false;
    Result result_ = Result::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    float downloadProgress_ = 0;
    float uploadProgress_ = 0;
    uint64_t downloadedBytes_ = 0;
    uint64_t uploadedBytes_ = 0;
    std::string data_;

    std::vector<std::function<void(WebRequest&)>> completed_;
    std::weak_ptr<WebRequestAsyncOperation> operation_;
    std::shared_ptr<detail::WebTransfer> transfer_;
};

// The operation form of a sent request, for routines that wait on async operations. It keeps its
// request alive; the request does not keep the operation alive.
class WebRequestAsyncOperation : public AsyncOperation {
    KIV_TYPE(WebRequestAsyncOperation, AsyncOperation, "Engine.WebRequestAsyncOperation")

    explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : request_(std::move(request)) {}

    const std::shared_ptr<WebRequest>& webRequest() const { return request_; }

private:
    friend class WebRequest;
    void Update(float progress, bool done) {
        SetProgress(progress);
        if (done) Complete();
    }

    std::shared_ptr<WebRequest> request_;
};

}  // namespace engine

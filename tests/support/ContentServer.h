// A content server for the download and hot-update tests and for kiv-content-server: serves
// folders and in-memory files over HTTP on 127.0.0.1, answers byte ranges itself (206, the end
// clamped to the file), and fails on request per path, once or for good: 404, 403, 500, a stall,
// a truncated body, a connection cut after N bytes, wrong bytes, a range ignored (200, the whole
// body). Every request is logged (path, query, Range) and counted with its body bytes per path.
// In ".manifest" files the text "${SERVER}" becomes the server's address.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/HttpTestServer.h"

namespace kivtest {

enum class ContentFault {
    None,
    NotFound,     // 404
    Forbidden,    // 403
    ServerError,  // 500
    Stall,        // headers and `bytes` body bytes, then nothing for the stall time (or until the
                  // server stops), then the rest
    Truncate,     // a complete answer whose body is `bytes` long (half the asked length when 0)
    CutAfter,     // the full length announced, the connection closed after `bytes` body bytes
    WrongBytes,   // every byte of the body changed
    IgnoreRange,  // 200 with the whole body, whatever the Range
};

struct ContentFaultSpec {
    ContentFault kind = ContentFault::None;
    std::int64_t bytes = 0;
    bool once = false;  // cleared after the first request that it served

    // "404", "403", "500", "stall[:N]", "truncate[:N]", "cut:N", "wrong", "ignore-range", each
    // optionally prefixed with "once:". None for anything else.
    static std::optional<ContentFaultSpec> Parse(std::string_view text) {
        ContentFaultSpec fault;
        if (text.rfind("once:", 0) == 0) {
            fault.once = true;
            text.remove_prefix(5);
        }
        std::string_view kind = text;
        std::optional<std::int64_t> number;
        if (const auto colon = text.find(':'); colon != std::string_view::npos) {
            kind = text.substr(0, colon);
            const std::string digits(text.substr(colon + 1));
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 15) return std::nullopt;
            number = std::stoll(digits);
        }
        static const std::map<std::string_view, ContentFault> kinds = {
            {"404", ContentFault::NotFound},  {"403", ContentFault::Forbidden},     {"500", ContentFault::ServerError},
            {"stall", ContentFault::Stall},   {"truncate", ContentFault::Truncate}, {"cut", ContentFault::CutAfter},
            {"wrong", ContentFault::WrongBytes}, {"ignore-range", ContentFault::IgnoreRange},
        };
        const auto it = kinds.find(kind);
        if (it == kinds.end()) return std::nullopt;
        fault.kind = it->second;
        if (fault.kind == ContentFault::CutAfter && !number) return std::nullopt;
        if (number && fault.kind != ContentFault::CutAfter && fault.kind != ContentFault::Truncate && fault.kind != ContentFault::Stall) {
            return std::nullopt;
        }
        fault.bytes = number.value_or(0);
        return fault;
    }
};

struct ContentRequest {
    std::string path;
    std::string query;
    std::string range;  // the Range header as sent, empty without one
};

class ContentServer {
public:
    ContentServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
        server_.set_tcp_nodelay(true);
    }
    ~ContentServer() { Stop(); }
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Files below `folder` are served under `prefix` ("/" or "/something/"). Later mounts with a
    // longer prefix win.
    void ServeFolder(const std::filesystem::path& folder, std::string prefix = "/") {
        if (prefix.empty() || prefix.back() != '/') prefix += '/';
        if (prefix.front() != '/') prefix.insert(prefix.begin(), '/');
        std::lock_guard lock(mutex_);
        mounts_[prefix] = folder;
    }
    // A second root under "/backup/".
    void ServeBackupFolder(const std::filesystem::path& folder) { ServeFolder(folder, "/backup/"); }
    // An in-memory file at `path` ("/dir/name"); it wins over the folders.
    void SetFile(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        memory_[path] = std::make_shared<const std::string>(std::move(bytes));
    }

    void SetFault(const std::string& path, ContentFaultSpec fault) {
        std::lock_guard lock(mutex_);
        if (fault.kind == ContentFault::None) {
            faults_.erase(path);
        } else {
            faults_[path] = fault;
        }
    }
    void SetFault(const std::string& path, ContentFault kind, std::int64_t bytes = 0, bool once = false) {
        SetFault(path, ContentFaultSpec{kind, bytes, once});
    }
    void ClearFaults() {
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // Paces every body to about `bytesPerSecond` (0: as fast as it goes), for slow downloads.
    void SetRate(std::int64_t bytesPerSecond) {
        std::lock_guard lock(mutex_);
        rate_ = bytesPerSecond;
    }
    // How long a stall lasts (the server's stop ends it sooner).
    void SetStallTime(std::chrono::milliseconds duration) {
        std::lock_guard lock(mutex_);
        stallTime_ = duration;
    }

    // Starts serving on a free port of 127.0.0.1 (or on `port`); false when no port was bound.
    bool Start(int port = 0) {
        port_ = StartHttpServer(server_, thread_, port);
        if (port_ <= 0) {
            if (thread_.joinable()) thread_.join();
            return false;
        }
        return true;
    }
    // Ends stalls, stops the server and waits for it.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stallCv_.notify_all();
        if (thread_.joinable()) StopHttpServer(server_, thread_);
    }

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path = "") const { return HttpUrl(port_, path); }

    std::vector<ContentRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<ContentRequest> RequestsFor(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::vector<ContentRequest> out;
        for (const auto& r : log_) {
            if (r.path == path) out.push_back(r);
        }
        return out;
    }
    int RequestCount(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second.requests;
    }
    int TotalRequests() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(log_.size());
    }
    // Body bytes written to the connection for the path.
    std::int64_t BodyBytes(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second.bodyBytes;
    }
    void ClearLog() {
        std::lock_guard lock(mutex_);
        log_.clear();
        counts_.clear();
    }

private:
    struct Counts {
        int requests = 0;
        std::int64_t bodyBytes = 0;
    };

    // A body: in memory, or a file read piece by piece.
    struct Source {
        std::shared_ptr<const std::string> bytes;
        int fd = -1;
        std::int64_t size = 0;
        ~Source() {
            if (fd >= 0) ::close(fd);
        }
        bool Read(std::int64_t offset, char* out, std::size_t n) const {
            if (bytes) {
                std::copy_n(bytes->data() + offset, n, out);
                return true;
            }
            while (n > 0) {
                const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
                if (got <= 0) return false;
                out += got;
                offset += got;
                n -= static_cast<std::size_t>(got);
            }
            return true;
        }
    };

    static bool EndsWith(const std::string& s, std::string_view suffix) {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // A path below a mount, never above it.
    static bool SafeRelative(const std::string& rel) {
        if (rel.empty() || rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return false;
        std::string_view rest(rel);
        while (true) {
            const auto slash = rest.find('/');
            const auto part = rest.substr(0, slash);
            if (part.empty() || part == "." || part == "..") return false;
            if (slash == std::string_view::npos) return true;
            rest.remove_prefix(slash + 1);
        }
    }

    std::shared_ptr<Source> Open(const std::string& path) {
        auto source = std::make_shared<Source>();
        std::filesystem::path file;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = memory_.find(path); it != memory_.end()) {
                source->bytes = it->second;
            } else {
                std::string best;
                for (const auto& [prefix, folder] : mounts_) {
                    if (path.rfind(prefix, 0) == 0 && prefix.size() > best.size()) {
                        best = prefix;
                        file = folder;
                    }
                }
                if (best.empty() || !SafeRelative(path.substr(best.size()))) return nullptr;
                file /= path.substr(best.size());
            }
        }
        if (!source->bytes) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
            if (EndsWith(path, ".manifest")) {
                std::ifstream in(file, std::ios::binary);
                source->bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } else {
                source->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (source->fd < 0) return nullptr;
                source->size = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
                return source;
            }
        }
        if (EndsWith(path, ".manifest")) {
            std::string text = *source->bytes;
            const std::string address = Url();
            for (auto at = text.find("${SERVER}"); at != std::string::npos; at = text.find("${SERVER}", at + address.size())) {
                text.replace(at, 9, address);
            }
            source->bytes = std::make_shared<const std::string>(std::move(text));
        }
        source->size = static_cast<std::int64_t>(source->bytes->size());
        return source;
    }

    // "bytes=A-B" or "bytes=A-": the first byte and the last (clamped to the body); none for
    // anything else.
    static std::optional<std::pair<std::int64_t, std::int64_t>> ParseRange(const std::string& header, std::int64_t size) {
        if (header.rfind("bytes=", 0) != 0) return std::nullopt;
        const std::string byteRange = header.substr(6);
        const auto dash = byteRange.find('-');
        if (dash == std::string::npos || dash == 0 || byteRange.find(',') != std::string::npos) return std::nullopt;
        const std::string a = byteRange.substr(0, dash);
        const std::string b = byteRange.substr(dash + 1);
        if (a.find_first_not_of("0123456789") != std::string::npos || b.find_first_not_of("0123456789") != std::string::npos ||
            a.size() > 15 || b.size() > 15) {
            return std::nullopt;
        }
        const std::int64_t first = std::stoll(a);
        const std::int64_t last = b.empty() ? size - 1 : std::min<std::int64_t>(std::stoll(b), size - 1);
        return std::make_pair(first, last);
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        // The library would apply the Range a second time to what this handler answers.
        const_cast<httplib::Request&>(req).ranges.clear();
        const std::string path = req.path;
        const auto q = req.target.find('?');
        const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        const std::string range = req.get_header_value("Range");
        ContentFaultSpec fault;
        std::chrono::milliseconds stallTime;
        std::int64_t rate = 0;
        {
            std::lock_guard lock(mutex_);
            log_.push_back({path, query, range});
            ++counts_[path].requests;
            if (const auto it = faults_.find(path); it != faults_.end()) {
                fault = it->second;
                if (fault.once) faults_.erase(it);
            }
            stallTime = stallTime_;
            rate = rate_;
        }
        switch (fault.kind) {
            case ContentFault::NotFound: return Plain(res, 404, "not found");
            case ContentFault::Forbidden: return Plain(res, 403, "forbidden");
            case ContentFault::ServerError: return Plain(res, 500, "server error");
            default: break;
        }
        const auto source = Open(path);
        if (!source) return Plain(res, 404, "not found");

        std::int64_t first = 0;
        std::int64_t last = source->size - 1;
        res.status = 200;
        if (!range.empty() && fault.kind != ContentFault::IgnoreRange) {
            const auto parsed = ParseRange(range, source->size);
            if (!parsed || parsed->first > parsed->second) {
                res.set_header("Content-Range", "bytes */" + std::to_string(source->size));
                return Plain(res, 416, "range not satisfiable");
            }
            first = parsed->first;
            last = parsed->second;
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(source->size));
        }
        res.set_header("Accept-Ranges", "bytes");
        std::int64_t length = last - first + 1;
        std::int64_t sendLimit = length;
        if (fault.kind == ContentFault::Truncate) {
            length = fault.bytes > 0 ? std::min(fault.bytes, length) : length / 2;
            sendLimit = length;
        } else if (fault.kind == ContentFault::CutAfter) {
            sendLimit = std::min(fault.bytes, length);
        }
        const bool wrong = fault.kind == ContentFault::WrongBytes;
        const std::int64_t stallAt = fault.kind == ContentFault::Stall ? std::min(fault.bytes, length) : -1;
        auto stalled = std::make_shared<bool>(false);
        res.set_content_provider(
            static_cast<std::size_t>(length), "application/octet-stream",
            [this, source, first, sendLimit, wrong, stallAt, stalled, stallTime, rate, path](std::size_t offset, std::size_t,
                                                                                        httplib::DataSink& sink) {
                const auto done = static_cast<std::int64_t>(offset);
                if (done == stallAt && !*stalled) {
                    *stalled = true;
                    if (!Stall(stallTime)) return false;
                }
                if (done >= sendLimit) return false;  // cut here
                std::int64_t upTo = sendLimit;
                if (stallAt > done && !*stalled) upTo = stallAt;
                const std::int64_t chunkLimit = rate > 0 ? std::clamp<std::int64_t>(rate / 20, 64, 64 * 1024) : 64 * 1024;
                const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(upTo - done, chunkLimit));
                std::string chunk(n, '\0');
                if (!source->Read(first + done, chunk.data(), n)) return false;
                if (wrong) {
                    for (auto& c : chunk) c = static_cast<char>(c ^ 0x5A);
                }
                // Counted before the write: once the bytes are out, the client may already ask.
                {
                    std::lock_guard lock(mutex_);
                    counts_[path].bodyBytes += static_cast<std::int64_t>(n);
                }
                if (!sink.write(chunk.data(), chunk.size())) {
                    std::lock_guard lock(mutex_);
                    counts_[path].bodyBytes -= static_cast<std::int64_t>(n);
                    return false;
                }
                if (rate > 0 && !Stall(std::chrono::milliseconds(static_cast<std::int64_t>(n) * 1000 / rate))) return false;
                return true;
            });
    }

    static void Plain(httplib::Response& res, int status, const char* text) {
        res.status = status;
        res.set_content(text, "text/plain");
    }

    // Waits for the stall time; false when the server stops meanwhile.
    bool Stall(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        return !stallCv_.wait_for(lock, duration, [this] { return stopping_; });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stallCv_;
    bool stopping_ = false;
    std::map<std::string, std::filesystem::path> mounts_;
    std::map<std::string, std::shared_ptr<const std::string>> memory_;
    std::map<std::string, ContentFaultSpec> faults_;
    std::chrono::milliseconds stallTime_{30000};
    std::int64_t rate_ = 0;
    std::vector<ContentRequest> log_;
    std::map<std::string, Counts> counts_;
};

}  // namespace kivtest

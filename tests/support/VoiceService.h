// A voice service for tests of voice messages: a real HTTP server on 127.0.0.1 that stores
// uploads, serves them back by id and answers a text per file. It accepts only the auth buffer it
// was given (hex in "X-Vmx-Auth"), and can fail a route or answer late.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

namespace kivtest {

// The samples of a voice file written by the stand-in ("VMXA", rate 16000 and count as
// little-endian uint32, then PCM16), decoded by hand; empty when it is not one.
inline std::vector<int16_t> DecodeVoiceBytes(const std::vector<uint8_t>& b) {
    // Reads four bytes with the lowest first and has no length check of its own, so the size test
    // below has to come first. The top byte is cast before its shift because a value of 128 or
    // more would otherwise move into the sign bit of an int.
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "VMXA" || u32(4) != 16000) return {};
    std::vector<int16_t> pcm(u32(8));
    // The length must match exactly: 3 samples need 12 + 6 = 18 bytes, and trailing bytes are
    // refused too. A valid file with a count of 0 also gives an empty result.
    if (b.size() != 12 + 2 * pcm.size()) return {};
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // The low byte comes first, and the pair is joined unsigned before it is read as signed:
        // 0x00 0x80 becomes 0x8000, which is -32768.
        pcm[i] = static_cast<int16_t>(static_cast<uint16_t>(b[12 + 2 * i] | b[13 + 2 * i] << 8));
    }
    return pcm;
}

inline std::vector<int16_t> DecodeVoiceFile(const std::filesystem::path& path) {
    return DecodeVoiceBytes(ReadBinaryFile(path));
}

// Handlers run on the HTTP server's threads while the test calls the setters and getters, so the
// mutex guards the maps, the counter, the language list and the delay. The auth text is const and
// is read without it.
class VoiceService {
public:
    explicit VoiceService(std::vector<uint8_t> auth) : auth_(Hex(auth)) {
        server_.Post("/upload", [this](const httplib::Request& q, httplib::Response& r) {
            // Admit locks the mutex itself and releases it before returning, so each handler may
            // lock only after this call; the mutex is not recursive.
            if (!Admit("upload", q, r)) return;
            std::lock_guard lock(m_);
            // Ids follow the order of admitted uploads, "file-1", "file-2" and so on. A refused
            // upload uses no number.
            const std::string id = "file-" + std::to_string(++uploads_);
            files_[id] = std::vector<uint8_t>(q.body.begin(), q.body.end());
            r.set_content(id, "text/plain");
        });
        server_.Get(R"(/files/([^/]+))", [this](const httplib::Request& q, httplib::Response& r) {
            if (!Admit("download", q, r)) return;
            std::lock_guard lock(m_);
            auto it = files_.find(q.matches[1]);
            if (it == files_.end()) {
                r.status = 404;
                return;
            }
            r.set_content(std::string(it->second.begin(), it->second.end()), "application/octet-stream");
        });
        server_.Get(R"(/text/([^/]+))", [this](const httplib::Request& q, httplib::Response& r) {
            if (!Admit("text", q, r)) return;
            std::lock_guard lock(m_);
            const std::string id = q.matches[1];
            // Noted before the lookup, so a request for an unknown id still shows up in
            // Languages().
            languages_.push_back(q.get_param_value("lang"));
            if (!files_.count(id)) {
                r.status = 404;
                return;
            }
            auto it = texts_.find(id);
            r.set_content(it != texts_.end() ? it->second : "text of " + id, "text/plain; charset=utf-8");
        });
        port_ = StartHttpServer(server_, thread_);
    }
    // The handlers capture this object, so the server is stopped before the members they use are
    // destroyed.
    ~VoiceService() { StopHttpServer(server_, thread_); }
    VoiceService(const VoiceService&) = delete;
    VoiceService& operator=(const VoiceService&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void SetText(const std::string& id, const std::string& text) {
        std::lock_guard lock(m_);
        // The id need not be stored yet, but the text route answers 404 until a file with that id
        // exists.
        texts_[id] = text;
    }
    // Route "upload", "download" or "text" answers `status` (0: normally again).
    void Fail(const std::string& route, int status) {
        std::lock_guard lock(m_);
        failures_[route] = status;
    }
    void SetDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_);
        delay_ = delay;
    }
    std::vector<uint8_t> Stored(const std::string& id) {
        std::lock_guard lock(m_);
        auto it = files_.find(id);
        return it != files_.end() ? it->second : std::vector<uint8_t>{};
    }
    std::vector<std::string> Languages() {
        std::lock_guard lock(m_);
        return languages_;
    }

private:
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // Lower-case digits, high half first: 0xA7 gives "a7". Admit compares the text exactly, so
        // a client has to send lower case as well.
        for (uint8_t b : bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }
    // The delay, the injected failure, then the auth check.
    bool Admit(const std::string& route, const httplib::Request& q, httplib::Response& r) {
        std::chrono::milliseconds delay;
        int failure = 0;
        {
            // The settings are copied under the lock and the sleep happens outside it, so a late
            // answer does not hold up other requests or the setters.
            std::lock_guard lock(m_);
            delay = delay_;
            if (auto it = failures_.find(route); it != failures_.end()) failure = it->second;
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        if (failure != 0) {
            r.status = failure;
            return false;
        }
        // A request without the header yields an empty string, which would equal an empty auth
        // text; the second test makes a service built with an empty buffer refuse every request.
        if (q.get_header_value("X-Vmx-Auth") != auth_ || auth_.empty()) {
            r.status = 403;
            return false;
        }
        return true;
    }

    const std::string auth_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    int uploads_ = 0;
    std::map<std::string, std::vector<uint8_t>> files_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, int> failures_;
    std::vector<std::string> languages_;
    std::chrono::milliseconds delay_{0};
};

}  // namespace kivtest

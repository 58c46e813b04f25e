/*
 * Serves one folder over HTTP on a free loopback port, counts the requests for each path and
 * describes chosen files as JSON members with address, salted digest and size. The constructor
 * returns once the server thread is running, so addresses work at once; the destructor stops the
 * server and joins the thread. Server threads write the counters while callers read them, so both
 * sides take the mutex.
 */
#include "kiv-broker/AssetFolder.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace kivbroker {

// The logger and the server thread hold raw pointers to this object, so it must stay at one
// address until the thread is joined.
struct AssetFolder::Impl {
    std::string folder;
    std::string salt;
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, int> hits;
};

namespace {

// Gives 32 uppercase digits. The case matters, since Digest hashes this text again.
std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("kiv-broker: cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

AssetFolder::AssetFolder(std::string folder, std::string salt) : impl_(std::make_unique<Impl>()) {
    impl_->folder = std::move(folder);
    impl_->salt = std::move(salt);
    impl_->server.set_keep_alive_max_count(1);
    // Counts requests, not successful deliveries. Dropping the leading slash makes the key equal
    // to the relative path given to Hits.
    impl_->server.set_logger([impl = impl_.get()](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(impl->mutex);
        ++impl->hits[req.path.substr(1)];
    });
    if (!impl_->server.set_mount_point("/", impl_->folder)) {
        throw std::runtime_error("kiv-broker: no such folder " + impl_->folder);
    }
    const int port = impl_->server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("kiv-broker: cannot listen for files");
    port_ = static_cast<std::uint16_t>(port);
    // Started after the checks that throw, because destroying a std::thread that is still joinable
    // ends the program.
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AssetFolder::~AssetFolder() {
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string AssetFolder::Url(const std::string& relative) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + relative;
}

int AssetFolder::Hits(const std::string& relative) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->hits.find(relative);
    return it == impl_->hits.end() ? 0 : it->second;
}

std::string AssetFolder::Digest(const std::string& bytes, const std::string& salt) {
    // Empty content has an empty digest, not the hash of nothing.
    if (bytes.empty()) return {};
    return Md5Hex(salt + Md5Hex(bytes));
}

nlohmann::ordered_json AssetFolder::ConfigMembers(const Groups& groups) const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::set<std::string> listed;
    std::string dependency;
    for (const auto& [group, files] : groups) {
        std::string names;
        for (const std::string& file : files) {
            names += (names.empty() ? "" : ",") + file.substr(file.rfind('/') + 1);
            // A file shared by groups is listed once but named in each: a with x/one and x/two,
            // and b with x/one, give two entries and "a:one,two|b:one".
            if (!listed.insert(file).second) continue;
            const std::string bytes = ReadFile(impl_->folder + "/" + file);
            list.push_back({{"url", Url(file)}, {"luacmd5", Digest(bytes, impl_->salt)},
                            {"size", static_cast<std::int64_t>(bytes.size())}});
        }
        dependency += (dependency.empty() ? "" : "|") + group + ":" + names;
    }
    nlohmann::ordered_json members = nlohmann::ordered_json::object();
    members["sourcelist"] = {{"count", list.size()}, {"list", list}};
    members["dependency"] = dependency;
    return members;
}

}  // namespace kivbroker

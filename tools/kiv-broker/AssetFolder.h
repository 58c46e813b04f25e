// kiv-broker's file service for the activity module: serves one folder over HTTP on 127.0.0.1 and
// writes the configuration's file list and groups for it, each file listed with its URL, size and
// salted double digest (upper-case hex MD5 of the salt followed by the upper-case hex MD5 of the
// bytes). Its digest code is its own, not the client's. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kivbroker {

class AssetFolder {
public:
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

    // Serves `folder` (files by their relative path) on a free port; throws std::runtime_error when
    // it cannot listen.
    AssetFolder(std::string folder, std::string salt);
    ~AssetFolder();
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    std::uint16_t Port() const { return port_; }
    std::string Url(const std::string& relative) const;
    // Requests served so far, by path.
    int Hits(const std::string& relative) const;

    // The salted double digest of the bytes; empty for none.
    static std::string Digest(const std::string& bytes, const std::string& salt);
    // "sourcelist" ({"count", "list": [{"url", "luacmd5", "size"}]}) over the named files, read now,
    // and "dependency" ("group:file,file|group:...") for the groups, in their order.
    nlohmann::ordered_json ConfigMembers(const Groups& groups) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
};

}  // namespace kivbroker

// The salted double digest that checks the module's downloaded program assets: MD5 of the bytes as
// upper-case hex, prefixed with the build's file salt, hashed again; empty text for no bytes. The
// servers publish the same value in the remote configuration. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace com::quorrel::tessaly {

class CachedFileMd5Helper {
public:
    CachedFileMd5Helper() = delete;
    static std::string GetFileMd5(std::string_view fileBytes);
    // Whether the bytes read from a cached file give the listed digest; a file that does not is
    // deleted, logged and reported, so it is fetched again next time.
    static bool CheckCachedFile(const std::string& url, std::string_view fileBytes, const std::string& md5);
};

}  // namespace com::quorrel::tessaly

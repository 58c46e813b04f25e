// Small named text files for the module's scripts, kept in the module's cookies folder. A name that
// is rooted or steps out of the folder ("..") fails the call. Main thread only.
#pragma once

#include <string>

namespace com::quorrel::tessaly {

class CookieHelper {
public:
    CookieHelper() = delete;
    // The content as the file's whole text; false (logged and reported) on failure.
    static bool Write(const std::string& fileName, const std::string& content);
    // The file's whole text; empty when it is missing or cannot be read.
    static std::string Read(const std::string& fileName);
};

}  // namespace com::quorrel::tessaly

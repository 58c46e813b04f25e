/*
 * Writes and reads whole text files below the cookies folder. Both calls first turn the name into
 * a path through the same check, and a refused name or an I/O failure is logged and reported
 * instead of thrown.
 */
#include "activity/CookieHelper.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "activity/DelegateAggregator.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"

namespace com::quorrel::tessaly {

namespace fs = std::filesystem;

namespace {

// The cookie's file, or none for a name that would leave the cookies folder.
std::optional<fs::path> CookiePath(const std::string& fileName) {
    const fs::path name(fileName);
    // A rooted name must be refused before the join, because joining a path with an absolute one
    // discards the folder in front.
    if (fileName.empty() || name.has_root_path() || name.has_root_name()) return std::nullopt;
    for (const fs::path& part : name) {
        // Compares whole path parts, so "a..b" passes while "a/../b" is refused, although it would
        // end up inside the folder.
        if (part == "..") return std::nullopt;
    }
    return fs::path(LocalDirectoryHelper::GetCookieFolderPath()) / name;
}

void Fail(const std::string& message) {
    Logger::LogError(message);
    DelegateAggregator::ReportError(message, 0);
}

}  // namespace

bool CookieHelper::Write(const std::string& fileName, const std::string& content) {
    const std::optional<fs::path> path = CookiePath(fileName);
    if (!path) {
        Fail("写入Cookie失败， " + LocalDirectoryHelper::GetCookieFolderPath() + " " + content +
             "cookie name leaves the cookies folder: " + fileName);
        return false;
    }
    // Opening creates the file but no folders, so a name such as "a/b" needs folder "a" to exist.
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (out) out << content;
    if (!out || !out.flush()) {
        Fail("写入Cookie失败， " + LocalDirectoryHelper::GetCookieFolderPath() + " " + content +
             "cannot write " + path->string());
        return false;
    }
    return true;
}

std::string CookieHelper::Read(const std::string& fileName) {
    const std::optional<fs::path> path = CookiePath(fileName);
    if (!path) {
        Fail("读取Cookie失败， " + fileName + "cookie name leaves the cookies folder");
        return {};
    }
    std::error_code ec;
    // A cookie that was never written is a normal case and gives empty text without a report.
    if (!fs::is_regular_file(*path, ec)) return {};
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        Fail("读取Cookie失败， " + fileName + "cannot read " + path->string());
        return {};
    }
    return text.str();
}

}  // namespace com::quorrel::tessaly

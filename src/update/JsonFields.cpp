/*
 * Converts between a JSON array of file records and DownloadFileInfo objects. Both directions use
 * the same four keys, so a written list can be read back as long as its paths are safe and
 * distinct, which only the reader checks.
 */
#include "update/JsonFields.h"

#include <unordered_set>

#include "update/BreakpointTransferMgr.h"

namespace Framework::Download {

bool ReadFileList(const Json& object, const char* key, std::vector<DownloadFileInfo>& out, std::string* error) {
    out.clear();
    const auto list = object.find(key);
    if (list == object.end() || list->is_null()) return true;
    if (!list->is_array()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not an array";
        return false;
    }
    // Every path names a file in the download folder and in the resource folder: one that could
    // leave them, or one listed twice, makes the whole list unusable.
    std::unordered_set<std::string> seen;
    // The first bad entry ends the reading, and the entries before it stay in out. With paths a,
    // b, a the result is false and out holds two files, so a caller must ignore out on failure.
    for (const auto& item : *list) {
        if (!item.is_object()) {
            if (error != nullptr) *error = std::string("an entry of '") + key + "' is not an object";
            return false;
        }
        DownloadFileInfo file;
        if (!ReadText(item, "path", file.path, error) || !ReadText(item, "md5", file.md5, error) || !ReadInt(item, "size", file.size, error) ||
            !ReadInt(item, "ver", file.ver, error)) {
            return false;
        }
        std::string why;
        if (!BreakpointTransferMgr::IsSafeRelativePath(file.path, &why)) {
            if (error != nullptr) *error = "the asset path [" + file.path + "] is unsafe: " + why;
            return false;
        }
        if (!seen.insert(file.path).second) {
            if (error != nullptr) *error = "the asset path [" + file.path + "] is listed twice";
            return false;
        }
        out.push_back(std::move(file));
    }
    return true;
}

Json FileListJson(const std::vector<DownloadFileInfo>& files) {
    Json list = Json::array();
    for (const auto& file : files) {
        // The ordered JSON type keeps insertion order, so the keys are written as path, md5, size,
        // ver.
        Json item = Json::object();
        item["path"] = file.path;
        item["md5"] = file.md5;
        item["size"] = file.size;
        item["ver"] = file.ver;
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace Framework::Download

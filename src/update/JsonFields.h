// Reading the fields of the update flows' JSON records: a missing or null key leaves the field as
// it was (the value of a new record); a key of the wrong type or out of range makes the record
// unreadable, with the reason in `error`.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/DownloadFileInfo.h"

namespace Framework::Download {

using Json = nlohmann::ordered_json;

template <class T>
bool ReadInt(const Json& object, const char* key, T& out, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number_integer()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not an integer";
        return false;
    }
    if (it->is_number_unsigned()) {
        const auto v = it->template get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            if (error != nullptr) *error = std::string("'") + key + "' is out of range";
            return false;
        }
        out = static_cast<T>(v);
        return true;
    }
    const auto v = it->template get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        if (error != nullptr) *error = std::string("'") + key + "' is out of range";
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

inline bool ReadText(const Json& object, const char* key, std::string& out, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

inline bool ReadBool(const Json& object, const char* key, bool& out, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) {
        if (error != nullptr) *error = std::string("'") + key + "' is not a boolean";
        return false;
    }
    out = it->get<bool>();
    return true;
}

// The file list under `key` ("assets"): every path must stay inside the download and resource
// folders and appear once, or the whole list is unusable. A missing or null key leaves `out` empty.
bool ReadFileList(const Json& object, const char* key, std::vector<DownloadFileInfo>& out, std::string* error);
// The list as that reader takes it back.
Json FileListJson(const std::vector<DownloadFileInfo>& files);

}  // namespace Framework::Download

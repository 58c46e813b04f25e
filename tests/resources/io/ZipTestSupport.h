// Zip archives written with libzip for the extraction tests.
#pragma once

#include <gtest/gtest.h>

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace restest {

struct ZipEntry {
    std::string name;  // a name ending in '/' is a folder entry
    std::string content;
    bool store = false;  // stored instead of deflated
};

// Writes `entries` in order into a new archive at `path`.
inline void MakeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(path.parent_path());
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(archive, nullptr) << "zip_open " << err;
    for (const auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(archive);
            continue;
        }
        zip_source_t* src = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        ASSERT_NE(src, nullptr);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (e.store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

}  // namespace restest

// One file of a download list or manifest, and its entry in the resume record.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/Type.h"

namespace Framework::Download {

// A file of a download list: its path below the remote and local roots, expected MD5 (32
// lower-case hex digits), size in bytes and version (the unpack order).
struct DownloadFileInfo {
    std::string path;
    std::string md5;
    std::int32_t size = 0;
    std::int32_t ver = 0;

    bool operator==(const DownloadFileInfo&) const = default;
};

// A file's entry in the resume record: the file's four values and the bytes received so far.
// The received count is changed by the download thread after every block and read by the main
// thread for progress, so it is atomic; the other fields are fixed once the entry is made.
class DownloadFileTransferInfo : public engine::Typed {
    KIV_TYPE(DownloadFileTransferInfo, engine::Typed, "Framework.Download.DownloadFileTransferInfo")

    DownloadFileTransferInfo() = default;
    explicit DownloadFileTransferInfo(const DownloadFileInfo& file)
        : path(file.path), md5(file.md5), size(file.size), ver(file.ver) {}
    DownloadFileTransferInfo(const DownloadFileTransferInfo& other)
        : engine::Typed(other), path(other.path), md5(other.md5), size(other.size), ver(other.ver),
          receivedSize(other.receivedSize.load()) {}
    DownloadFileTransferInfo& operator=(const DownloadFileTransferInfo& other) {
        path = other.path;
        md5 = other.md5;
        size = other.size;
        ver = other.ver;
        receivedSize = other.receivedSize.load();
        return *this;
    }

    // Complete when every byte is there; in progress when some but not all are.
    bool IsSuccess() const { return receivedSize.load() == size; }
    bool IsDownloading() const {
        const auto received = receivedSize.load();
        return received > 0 && received < size;
    }
    // Orders entries by version, ascending (negative when this one comes first).
    int CompareTo(const DownloadFileTransferInfo& other) const { return ver < other.ver ? -1 : (ver > other.ver ? 1 : 0); }

    std::string path;
    std::string md5;
    std::int32_t size = 0;
    std::int32_t ver = 0;
    std::atomic<std::int64_t> receivedSize{0};
};

}  // namespace Framework::Download

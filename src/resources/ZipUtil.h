// Extraction of a downloaded ZIP archive into a folder, with the outcome as a status code that the
// unpacking thread, the in-game downloads and the scripts share.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace Framework {

enum class UnzipStatus : std::int32_t {
    Init = 1,         // not started (the unpacking thread's state)
    Processing = 2,   // running (the unpacking thread's state)
    Success = 3,      // every entry extracted, also for an archive without entries
    DiskFull = 4,     // the storage ran full
    ThreadAbort = 5,  // stopped on request
    Exception = 6,    // any other failure
    NotFound = 7,     // the archive file does not exist
};

// There is no zlib helper; the class stays for the callers that initialise it.
class ZlibUtil {
public:
    static void init() {}
};

class ZipUtil {
public:
    ZipUtil() = delete;

    // Bytes of the current entry written so far and that entry's size; called on the extracting
    // thread at the start of each file entry and after each piece written.
    using ExtractProgress = std::function<void(std::uint64_t written, std::uint64_t total)>;

    // Extracts every entry of `fileToUnZip` under `zipedFolder` (created when missing; a trailing
    // '/' or '\\' is ignored; each file is written beside its target and renamed over it) and returns Success, DiskFull, ThreadAbort, Exception or NotFound.
    // `extractFileNames` is replaced by the archive names of the files written; a failure clears
    // it (files already written stay). An entry whose name is rooted or climbs out of the folder
    // fails the run before anything of it is written, and so does a symbolic link met below the
    // folder (never written through); an empty folder ("" or "/") is refused. Names are written
    // as the archive stores their bytes, without re-encoding. `stop` is checked before each entry:
    // a requested stop returns ThreadAbort and keeps the names of the files already written.
    static UnzipStatus UnZip(const std::string& fileToUnZip, std::string zipedFolder,
                             std::vector<std::string>& extractFileNames, const ExtractProgress& extractProgress = {},
                             std::stop_token stop = {});
};

}  // namespace Framework

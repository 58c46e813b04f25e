// Archive extraction from arbitrary bytes, the way the hot update unpacks a download: the archive
// is written to a file and extracted into a fresh folder inside the work folder. Nothing may be
// written outside that folder, whatever the entry names say.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/CLogger.h"
#include "resources/ZipUtil.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::QuietEngine();
    Framework::CLogger::enableLog = false;
    const fs::path archive = kivfuzz::Work() / "in.zip";
    const fs::path box = kivfuzz::Work() / "box";
    const fs::path target = box / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> names;
    (void)Framework::ZipUtil::UnZip(archive.string(), target.string(), names);
    // Everything written lies below the target folder.
    std::error_code ec;
    for (fs::directory_iterator it(box, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() != "out") __builtin_trap();
    }
    for (fs::directory_iterator it(kivfuzz::Work(), ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name != "in.zip" && name != "box" && name != "data" && name != "persistent" && name != "cache" && name != "package") {
            __builtin_trap();
        }
    }
    fs::remove_all(box, ec);
    return 0;
}

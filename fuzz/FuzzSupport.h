// Shared set-up of the fuzz targets: a quiet engine whose folders lie in a private temporary
// folder of the fuzzing process, removed when it exits.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace kivfuzz {

class WorkDir {
public:
    WorkDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kiv-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& Work() {
    static WorkDir dir;
    return dir.path();
}

// Once per process: no console output (every rejected input logs a line) and the application's
// folders inside the work folder.
inline void QuietEngine() {
    static const bool done = [] {
        engine::Debug::SetConsoleEnabled(false);
        engine::Application::SetDataPath((Work() / "data").string());
        engine::Application::SetPersistentDataPath((Work() / "persistent").string());
        engine::Application::SetTemporaryCachePath((Work() / "cache").string());
        engine::Application::SetStreamingAssetsPath((Work() / "package").string());
        return true;
    }();
    (void)done;
}

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

}  // namespace kivfuzz

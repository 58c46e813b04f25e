// Shared set-up of the fuzz targets: a quiet engine whose folders lie in a private temporary
// folder of the fuzzing process, removed when it exits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "support/TempDir.h"

namespace kivfuzz {

inline const std::filesystem::path& Work() {
    static kivtest::TempDir dir("kiv-fuzz");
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

// Shared by the archive benchmarks: a scratch folder removed at exit, and a zip archive of many
// files of random text (letters, digits and signs: it packs to about three quarters of its size).
#pragma once

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace benchsupport {

class Scratch {
public:
    explicit Scratch(const std::string& prefix) {
        std::string dir = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        path_ = dir;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes `files` entries "res/group<i % 40>/file<i>.data" of `fileBytes` each.
inline void WriteTextArchive(const std::filesystem::path& path, int files, std::size_t fileBytes, unsigned seed) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(seed);
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (archive == nullptr) std::abort();
    std::vector<std::string> contents(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i) {
        std::string& text = contents[static_cast<std::size_t>(i)];
        text.resize(fileBytes);
        for (char& c : text) c = kAlphabet[rng() & 63];
        zip_source_t* src = zip_source_buffer(archive, text.data(), text.size(), 0);
        const std::string name = "res/group" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".data";
        if (src == nullptr || zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    }
    if (zip_close(archive) != 0) std::abort();
}

// The reference: `unzip -q` extracting the archive into an emptied folder, `bytes` per run.
inline void UnzipWithTool(benchmark::State& state, const std::filesystem::path& archive, const std::filesystem::path& out,
                          std::int64_t bytes) {
    const std::string command = "unzip -q -o '" + archive.string() + "' -d '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace benchsupport

// Shared helpers of the asset and kiv-pack tests: a temporary folder, files, images and WAV data
// made independently of the engine, and a capture of the engine's log.
#pragma once

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/ServiceLoop.h"
#include "support/TempDir.h"

namespace packtest {

namespace fs = std::filesystem;

class TempDir : public kivtest::TempDir {
public:
    TempDir() : kivtest::TempDir("kiv-pack-test") {}
};

inline void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    kivtest::WriteBinaryFile(path, bytes);
}

inline void WriteText(const fs::path& path, const std::string& text) {
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::vector<std::uint8_t> ReadFile(const fs::path& path) { return kivtest::ReadBinaryFile(path); }

inline void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// Pixels as image files store them: top row first, `comp` bytes each.
inline std::vector<std::uint8_t> Png(int w, int h, int comp, const std::vector<std::uint8_t>& topDown) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(&Append, &out, w, h, comp, topDown.data(), w * comp);
    return out;
}

inline std::vector<std::uint8_t> Jpg(int w, int h, const std::vector<std::uint8_t>& rgbTopDown) {
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(&Append, &out, w, h, 3, rgbTopDown.data(), 95);
    return out;
}

// A 2x2 RGBA picture: top row red, green; bottom row blue, half-transparent white.
inline std::vector<std::uint8_t> SmallPng() {
    return Png(2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
}

inline void PutLE(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// A RIFF/WAVE file with the given format fields and raw sample bytes.
inline std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<std::uint8_t>& samples,
                                     int blockAlign = -1) {
    if (blockAlign < 0) blockAlign = channels * bits / 8;
    std::vector<std::uint8_t> v = {'R', 'I', 'F', 'F'};
    PutLE(v, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + samples.size()), 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(v, 16, 4);
    PutLE(v, static_cast<std::uint32_t>(format), 2);
    PutLE(v, static_cast<std::uint32_t>(channels), 2);
    PutLE(v, static_cast<std::uint32_t>(rate), 4);
    PutLE(v, static_cast<std::uint32_t>(rate * blockAlign), 4);
    PutLE(v, static_cast<std::uint32_t>(blockAlign), 2);
    PutLE(v, static_cast<std::uint32_t>(bits), 2);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    PutLE(v, static_cast<std::uint32_t>(samples.size()), 4);
    v.insert(v.end(), samples.begin(), samples.end());
    return v;
}

// 16-bit stereo, 4 frames at 8 kHz.
inline std::vector<std::uint8_t> SmallWav() {
    std::vector<std::uint8_t> s;
    for (int i = 0; i < 4; ++i) {
        PutLE(s, static_cast<std::uint16_t>(i * 8192), 2);
        PutLE(s, static_cast<std::uint16_t>(-i * 8192), 2);
    }
    return Wav(1, 2, 8000, 16, s);
}

// Error and warning lines logged while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = engine::Application::AddLogHandler([this](const std::string& msg, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(msg);
            if (type == engine::LogType::Warning) warnings.push_back(msg);
        });
    }
    ~LogCapture() { engine::Application::RemoveLogHandler(id_); }
    bool ErrorContains(const std::string& text) const {
        for (const auto& e : errors) {
            if (e.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    engine::Application::HandlerId id_;
};

// Every test starts and ends with no assets and no pending engine jobs.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
    }
    void TearDown() override {
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
    }
};

}  // namespace packtest

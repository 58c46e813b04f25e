// WAV files for tests: mono 16-bit PCM at 8 kHz, silent or with a fixed level.
#pragma once

#include <cstdint>
#include <string>

namespace kivtest {

// A WAV file of `frames` frames (8000 a second), its samples alternating between +amplitude and
// -amplitude (silence for 0).
inline std::string MonoWav(int frames, std::int16_t amplitude = 0) {
    const auto n = static_cast<std::uint32_t>(frames > 0 ? frames : 0);
    auto u32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string w = "RIFF";
    u32(w, 36 + 2 * n);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, 1);
    u16(w, 1);
    u32(w, 8000);
    u32(w, 16000);
    u16(w, 2);
    u16(w, 16);
    w += "data";
    u32(w, 2 * n);
    for (std::uint32_t i = 0; i < n; ++i) u16(w, static_cast<std::uint16_t>(i % 2 == 0 ? amplitude : -amplitude));
    return w;
}

}  // namespace kivtest

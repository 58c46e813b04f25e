// WAV files for tests: mono 16-bit PCM of silence at 8 kHz.
#pragma once

#include <cstdint>
#include <string>

namespace kivtest {

// A WAV file of `frames` frames (8000 a second).
inline std::string MonoWav(int frames) {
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
    w.append(static_cast<std::size_t>(2 * n), '\0');
    return w;
}

}  // namespace kivtest

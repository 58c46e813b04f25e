// MD5 digests of files, texts, bytes and streams in the two text forms that manifests and
// state-file names use, and their comparison.
//
// Lower-case hex: 32 digits, two per byte. Dashed upper-case hex: two upper-case digits per byte
// joined by "-" (47 characters). Files and streams are hashed in pieces, never read whole. No
// state: every call has its own digest and file handle, so any thread may call.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/Type.h"

namespace Framework {

class MD5Hash : public engine::Typed {
    KIV_TYPE(MD5Hash, engine::Typed, "Framework.MD5Hash")

    MD5Hash() = delete;

    // Dashed upper-case hex of the file's content; none, after an error line, when the file does
    // not exist. A read failure throws std::system_error (the file is closed first).
    static std::optional<std::string> GetFileMD5(const std::string& filePath);
    // The same in lower-case hex.
    static std::optional<std::string> GetFileMD5_lowercase(const std::string& filePath);

    // Lower-case hex of the text's bytes (UTF-8 as given).
    static std::string Get(std::string_view input);
    static std::string Get(const char* input) { return Get(std::string_view(input)); }
    static std::string Get(std::span<const std::uint8_t> input);
    // Of the stream from its current position to its end. A stream that fails other than by
    // reaching its end throws std::ios_base::failure.
    static std::string Get(std::istream& input);

    // Whether Get(input) equals `hash` ignoring letter case: either hex form of the letters is
    // taken, the dashed form is not.
    static bool Verify(std::string_view input, std::string_view hash);
    static bool Verify(const char* input, std::string_view hash) { return Verify(std::string_view(input), hash); }
    static bool Verify(std::span<const std::uint8_t> input, std::string_view hash);
    static bool Verify(std::istream& input, std::string_view hash);

    // The two text forms of a 16-byte digest.
    static std::string ToLowerHex(std::span<const std::uint8_t, 16> digest);
    static std::string ToDashedUpperHex(std::span<const std::uint8_t, 16> digest);
};

}  // namespace Framework

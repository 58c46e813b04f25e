#include "resources/MD5HashWrap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lunex/Wrap.h"

namespace {

using Framework::MD5Hash;
using Bytes = std::vector<std::uint8_t>;

std::optional<std::string> GetFileMD5(const std::string& path) { return MD5Hash::GetFileMD5(path); }
std::optional<std::string> GetFileMD5Lower(const std::string& path) { return MD5Hash::GetFileMD5_lowercase(path); }
// A script string is tried first; a byte-array object falls to the byte form. Both hash the same
// bytes, so the order only decides which conversion runs.
std::string GetText(const std::string& input) { return MD5Hash::Get(std::string_view(input)); }
std::string GetBytes(const Bytes& input) { return MD5Hash::Get(std::span<const std::uint8_t>(input)); }
bool VerifyText(const std::string& input, const std::string& hash) { return MD5Hash::Verify(std::string_view(input), hash); }
bool VerifyBytes(const Bytes& input, const std::string& hash) {
    return MD5Hash::Verify(std::span<const std::uint8_t>(input), hash);
}

}  // namespace

void Framework_MD5HashWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("MD5Hash");
    L.AddFunction("GetFileMD5", lunex::Fn<&GetFileMD5>);
    L.AddFunction("GetFileMD5_lowercase", lunex::Fn<&GetFileMD5Lower>);
    L.AddFunction("Get", lunex::Overloads<MD5Hash, "Get", &GetText, &GetBytes>);
    L.AddFunction("Verify", lunex::Overloads<MD5Hash, "Verify", &VerifyText, &VerifyBytes>);
    L.CloseStaticLibrary();
}

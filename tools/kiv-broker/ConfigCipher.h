// kiv-broker's side of the configuration service's answer: its own code for the chained 64-bit
// block cipher (16 rounds, 128-bit key, a padded stream ending in seven zero bytes) and for base64,
// so the module's decoder is checked against an independent encoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kivbroker {

// The enciphered bytes of `plain`; `random` gives the padding bytes in turn.
std::string ConfigEncipher(std::string_view plain, std::string_view key, const std::function<std::uint8_t()>& random);
std::string ConfigBase64(std::string_view bytes);

}  // namespace kivbroker

// JSON read from outside bytes (bundle indexes, manifests, prefabs, materials, atlases, scene
// descriptions, preference files). The parser itself copes with any nesting, but copying, printing
// and walking a parsed document recurse once per level, so a document nested 100,000 deep would
// overflow the stack later: such documents are refused here, before they are parsed.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper than any real asset description; far below what the stack holds.
inline constexpr int kMaxJsonDepth = 128;

// The document, or a discarded value (is_discarded()) with `error` set when the text is not
// JSON or nests arrays and objects deeper than kMaxJsonDepth.
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr);

// The deepest nesting of arrays and objects in `text`, strings skipped; stops counting once past
// `limit` and returns limit + 1.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

}  // namespace engine

// The activity module's JSON: the writer that every packet and message goes through, and the
// reader of texts that come back.
//
// The writer puts no blanks, writes object members in insertion order and integers in decimal,
// and escapes strings so the text is pure ASCII: `"` and `\` get a backslash, backspace, form feed,
// newline, carriage return and tab are written as \b \f \n \r \t, and every other UTF-16 unit
// outside 32..126 (DEL, other control characters, every non-ASCII character, both halves of a
// surrogate pair) as \u with four lower-case hex digits. Bytes that are not UTF-8 are written as
// \ufffd. The reader keeps members in text order and reads integers as int64 where they fit,
// every other number as double. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace com::quorrel::tessaly {

using Json = nlohmann::ordered_json;

class ModuleJson {
public:
    ModuleJson() = delete;

    static std::string Serialize(const Json& value);
    // Appends the quoted, escaped form of a UTF-8 text.
    static void WriteString(std::string& out, std::string_view text);
    // None when the text is not JSON.
    static std::optional<Json> Deserialize(std::string_view text);
};

}  // namespace com::quorrel::tessaly

/*
 * Measures bracket depth in one pass over the raw text, without recursion, and parses only text
 * within the limit, so a refused text never becomes a document.
 */
#include "engine/JsonText.h"

namespace engine {

int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                // A backslash shields exactly one character: in "a\"[" the escaped quote does not
                // end the string, so the bracket stays uncounted.
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return limit + 1;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not matched and a closer at depth 0 is ignored, so ]][ gives 1;
            // rejecting such text is left to the parser.
            --depth;
        }
    }
    return deepest;
}

nlohmann::json ParseJson(std::string_view text, std::string* error) {
    if (JsonNestingDepth(text) > kMaxJsonDepth) {
        if (error != nullptr) *error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() && error != nullptr) *error = "not valid JSON";
    return doc;
}

}  // namespace engine

/*
 * Feeds words into a trie and uses its matches to test or mask a text. The UTF-8 overloads convert
 * to UTF-16, call the UTF-16 form and convert the result back, so indices are always UTF-16 units.
 * CheckWithoutFilter rewrites its argument before matching, while Filter leaves the input alone
 * and masks a copy. Words belong to one filter, but the character table behind AddT2SChinese is
 * shared.
 */
#include "core/DirtyWordFilter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/CharConverter.h"
#include "core/StringUtf.h"

namespace Framework {

void DirtyWordFilter::AddT2SChinese(std::u16string_view content) { CharConverter::AddT2SChinese(content); }

void DirtyWordFilter::AddT2SChinese(std::string_view content) { CharConverter::AddT2SChinese(Utf8ToUtf16(content)); }

namespace {
// The method name goes into the message, so the script error tells which loader got the bad asset.
const engine::TextAsset& Require(const engine::Ref<engine::TextAsset>& asset, const char* method) {
    if (!asset) {
        throw std::invalid_argument(std::string("DirtyWordFilter.") + method + ": the text asset is none");
    }
    return *asset;
}
}  // namespace

void DirtyWordFilter::AddT2SChineseTextAsset(const engine::Ref<engine::TextAsset>& asset) {
    AddT2SChinese(std::string_view(Require(asset, "AddT2SChineseTextAsset").GetText()));
}

void DirtyWordFilter::AddContentTextAsset(const engine::Ref<engine::TextAsset>& asset) {
    AddContent(std::string_view(Require(asset, "AddContentTextAsset").GetText()));
}

void DirtyWordFilter::AddContent(std::u16string_view content) {
    ForEachUtf16Line(content, [this](std::u16string_view line) {
        // Blank lines, such as one left by a final line break, add no word.
        if (!line.empty()) {
            trie_.AddKeyword(line);
        }
    });
}

// The converted string is a temporary that lives until the call returns, long enough for the view
// on it.
void DirtyWordFilter::AddContent(std::string_view content) { AddContent(std::u16string_view(Utf8ToUtf16(content))); }

void DirtyWordFilter::AddKey(std::u16string_view word) { trie_.AddKeyword(word); }

void DirtyWordFilter::AddKey(std::string_view word) { trie_.AddKeyword(Utf8ToUtf16(word)); }

bool DirtyWordFilter::CheckWithoutFilter(std::u16string& word) {
    // The caller's text is replaced even when nothing matches.
    word = RemoveUtf16Surrogates(word);
    return trie_.Match(word).IsMatch();
}

bool DirtyWordFilter::CheckWithoutFilter(std::string& word) {
    std::u16string text = Utf8ToUtf16(word);
    const bool matched = CheckWithoutFilter(text);
    // Must follow the check, which strips text in place.
    word = Utf16ToUtf8(text);
    return matched;
}

void DirtyWordFilter::Filter(std::u16string_view word, bool& isMatched, std::optional<std::u16string>& resultStr) {
    isMatched = false;
    resultStr.reset();
    // The result is held by reference and read in full before trie_ is used again.
    const TrieMatchResult& result = trie_.Match(word);
    if (!result.IsMatch()) {
        return;
    }
    std::u16string masked(word);
    const auto& starts = result.GetMatchedStartIndices();
    const auto& lengths = result.GetMatchedLengths();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each unit is overwritten one for one, so the length stays the same and later start
        // indices remain valid: start 2, length 3 turns "ab123c" into "ab***c".
        ReplaceString(masked, starts[i], lengths[i]);
    }
    resultStr = std::move(masked);
    isMatched = true;
}

void DirtyWordFilter::Filter(std::string_view word, bool& isMatched, std::optional<std::string>& resultStr) {
    std::optional<std::u16string> masked;
    Filter(std::u16string_view(Utf8ToUtf16(word)), isMatched, masked);
    if (masked) {
        resultStr = Utf16ToUtf8(*masked);
    } else {
        resultStr.reset();
    }
}

void DirtyWordFilter::ReplaceString(std::u16string& text, int from, int length) const {
    // Negatives are tested first because the casts would turn them into huge sizes. In a text of 5
    // units, from 4 with length 2 ends at 6 and throws.
    if (from < 0 || length < 0 || static_cast<std::size_t>(from) + static_cast<std::size_t>(length) > text.size()) {
        throw std::out_of_range("DirtyWordFilter.ReplaceString: range outside the text");
    }
    std::fill_n(text.begin() + from, length, ReplacementChar);
}

}  // namespace Framework

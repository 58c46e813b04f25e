// Tests player text against a list of forbidden words and masks the words it finds. Matching
// normalises the text (width, case, traditional -> simplified), tolerates up to two junk
// characters between the letters of a word, prefers the longest word at each position and never
// overlaps two matches. Positions and lengths count UTF-16 units; the UTF-8 forms convert at the
// edge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/TrieTree.h"
#include "engine/Object.h"
#include "engine/TextAsset.h"
#include "engine/Type.h"

namespace Framework {

class DirtyWordFilter : public engine::Typed {
    KIV_TYPE(DirtyWordFilter, engine::Typed, "Framework.DirtyWordFilter")

    // Kept for scripts; line splitting of AddContent does not use it.
    char16_t SplitStr = u'\n';
    char16_t ReplacementChar = u'*';

    // Loads traditional -> simplified pairs into the table every filter shares.
    static void AddT2SChinese(std::u16string_view content);
    static void AddT2SChinese(std::string_view content);
    // The same with the asset's text; std::invalid_argument when the asset is none or destroyed.
    static void AddT2SChineseTextAsset(const engine::Ref<engine::TextAsset>& asset);

    // Adds every non-empty line as a word, exactly as written (nothing is trimmed). Only words in
    // normalised form (half-width, lower-case, simplified) can ever match.
    void AddContent(std::u16string_view content);
    void AddContent(std::string_view content);
    // The same with the asset's text; std::invalid_argument when the asset is none or destroyed.
    void AddContentTextAsset(const engine::Ref<engine::TextAsset>& asset);
    void AddKey(std::u16string_view word);
    void AddKey(std::string_view word);

    // Whether the text holds a listed word once every character outside the basic plane is
    // removed; the cleaned text is stored back into word.
    bool CheckWithoutFilter(std::u16string& word);
    bool CheckWithoutFilter(std::string& word);

    // Matches the text as it is. On a match isMatched is true and resultStr holds the text with
    // every matched range overwritten by ReplacementChar; otherwise false and no text.
    void Filter(std::u16string_view word, bool& isMatched, std::optional<std::u16string>& resultStr);
    void Filter(std::string_view word, bool& isMatched, std::optional<std::string>& resultStr);

    // Writes ReplacementChar into text[from .. from + length - 1]; std::out_of_range when the
    // range leaves the text.
    void ReplaceString(std::u16string& text, int from, int length) const;

private:
    TrieTree trie_;
};

}  // namespace Framework

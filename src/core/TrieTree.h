// Keyword trie for the dirty-word filter. Words are stored exactly as written; the text is
// normalised (CharConverter::Convert) character by character while it is matched, and a word may
// be spread over the text with up to MaxSkipNum - 1 other characters between two of its letters.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Framework {

class TrieNode {
public:
    bool isLeaf = false;  // a word ends here
    int depth = 0;        // position of this node's character within its words (0 for a root)
    char16_t value = u' ';

    int ChildrenCount() const { return static_cast<int>(children_.size()); }

    // The child under key (an upper-case key is lower-cased first), or null.
    TrieNode* GetChild(char16_t key) const;
    // The child under key exactly as given, created when missing.
    TrieNode& GetOrCreateChild(char16_t key);
    // Stores keyword[startIndex..] from this node down; this node takes keyword[startIndex].
    void AddKeyword(std::u16string_view keyword, int startIndex);

private:
    TrieNode* FindExact(char16_t key) const;

    // Sorted by key; fan-out below the first character is small, so a sorted vector beats a
    // hash map on both lookups and memory.
    std::vector<std::pair<char16_t, std::unique_ptr<TrieNode>>> children_;
};

class TrieMatchResult {
public:
    bool IsMatch() const { return !startIndices_.empty(); }
    void Add(int startIndex, int length) {
        startIndices_.push_back(startIndex);
        lengths_.push_back(length);
    }
    // Starts in UTF-16 units, ascending, and the parallel lengths.
    const std::vector<int>& GetMatchedStartIndices() const { return startIndices_; }
    const std::vector<int>& GetMatchedLengths() const { return lengths_; }
    void Clear() {
        startIndices_.clear();
        lengths_.clear();
    }

private:
    std::vector<int> startIndices_;
    std::vector<int> lengths_;
};

class TrieTree {
public:
    // After a matched character the next letter of a word is looked for among the next
    // MaxSkipNum characters of the text.
    int MaxSkipNum = 3;

    // Empty keywords are ignored.
    void AddKeyword(std::u16string_view keyword);
    // The root for a first character, exactly as written in the words; null when none.
    TrieNode* GetRoot(char16_t c) const;

    // Finds the non-overlapping matches in text, longest word first at each position. The result
    // object belongs to the tree and is refilled by the next Match.
    const TrieMatchResult& Match(std::u16string_view text);
    // Length of the longest word found from start along one path of the trie (recorded in the
    // result), or 0.
    int MatchRoot(std::u16string_view text, int startIndex, const TrieNode& root);
    // The distance (1..MaxSkipNum) to the nearest following character that continues node, which
    // then moves to that child; -1 when there is none.
    int FindNextValidStep(std::u16string_view text, int index, const TrieNode*& node) const;

private:
    std::unordered_map<char16_t, std::unique_ptr<TrieNode>> roots_;
    TrieMatchResult result_;
};

}  // namespace Framework

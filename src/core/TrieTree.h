// Keyword trie for the dirty-word filter. Words are stored exactly as written; the text is
// normalised (CharConverter::Convert) character by character while it is matched, and a word may
// be spread over the text with up to MaxSkipNum - 1 other characters between two of its letters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Framework {

class TrieNode {
public:
    bool isLeaf = false;  // a word ends here
    int depth = 0;        // position of this node's character within its words (0 for a root)
    char16_t value = u' ';

    int ChildrenCount() const { return static_cast<int>(keys_.size()); }

    // The child under key (an upper-case key is lower-cased first), or null.
    TrieNode* GetChild(char16_t key) const;
    // The child under key exactly as given, created when missing.
    TrieNode& GetOrCreateChild(char16_t key);
    // Stores keyword[startIndex..] from this node down; this node takes keyword[startIndex].
    void AddKeyword(std::u16string_view keyword, int startIndex);

    // The child under key exactly as given, or null.
    TrieNode* FindExact(char16_t key) const;

private:
    friend class TrieTree;
    // Keys sorted, children parallel to them. Fan-out below the first character is small, so a
    // scan over a few contiguous keys beats a hash map on both lookups and memory.
    std::vector<char16_t> keys_;
    std::vector<std::unique_ptr<TrieNode>> children_;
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
    const TrieNode* GetRoot(char16_t c) const;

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
    // A read-only copy of the trie in flat arrays, rebuilt by the first match after words were
    // added. Matching visits several nodes per text position; packed nodes and contiguous edge
    // keys keep that walk in cache, where a node per allocation does not.
    struct Flat {
        // 16 bytes; the keys of up to four edges sit in the node itself, so a failed look-ahead
        // at a node with few children touches one cache line.
        static constexpr std::uint32_t kInlineKeys = 4;
        struct Node {
            std::uint32_t firstEdge = 0;
            std::uint32_t edgeCount : 31 = 0;
            std::uint32_t isLeaf : 1 = 0;
            char16_t inlineKeys[kInlineKeys] = {};
        };
        static_assert(sizeof(Node) == 16);
        struct Edge {
            char16_t key;
            std::uint32_t target;  // node index + 1
        };
        std::vector<Node> nodes;
        std::vector<Edge> edges;  // sorted by key within each node's range
        // Root node index + 1 by first character (0: none), in pages of 256 created on demand.
        using RootPage = std::array<std::uint32_t, 256>;
        std::array<std::unique_ptr<RootPage>, 256> rootPages;

        std::uint32_t Root(char16_t c) const {
            const auto& page = rootPages[c >> 8];
            return page ? (*page)[c & 0xFF] : 0;
        }
        // Child node index + 1, or 0.
        std::uint32_t Child(std::uint32_t node, char16_t key) const;
    };

    int MatchFlat(int n, int startIndex, std::uint32_t root);
    void Rebuild();

    std::unordered_map<char16_t, std::unique_ptr<TrieNode>> roots_;
    TrieMatchResult result_;
    Flat flat_;
    bool flatStale_ = false;
    // The normalised text of the current match, reused.
    std::vector<char16_t> rootKeys_;
    std::vector<char16_t> childKeys_;
};

}  // namespace Framework

#include "core/TrieTree.h"

#include <algorithm>

#include "core/CharConverter.h"

namespace Framework {

namespace {
struct KeyLess {
    bool operator()(const std::pair<char16_t, std::unique_ptr<TrieNode>>& entry, char16_t key) const {
        return entry.first < key;
    }
};
}  // namespace

TrieNode* TrieNode::FindExact(char16_t key) const {
    auto it = std::lower_bound(children_.begin(), children_.end(), key, KeyLess{});
    return it != children_.end() && it->first == key ? it->second.get() : nullptr;
}

TrieNode* TrieNode::GetChild(char16_t key) const { return FindExact(CharConverter::ToLowerIfUpper(key)); }

TrieNode& TrieNode::GetOrCreateChild(char16_t key) {
    auto it = std::lower_bound(children_.begin(), children_.end(), key, KeyLess{});
    if (it == children_.end() || it->first != key) {
        it = children_.emplace(it, key, std::make_unique<TrieNode>());
    }
    return *it->second;
}

void TrieNode::AddKeyword(std::u16string_view keyword, int startIndex) {
    const int n = static_cast<int>(keyword.size());
    if (startIndex < 0 || startIndex >= n) {
        return;
    }
    TrieNode* node = this;
    for (int p = startIndex;; ++p) {
        node->depth = p;
        node->value = keyword[p];
        if (p == n - 1) {
            node->isLeaf = true;
            return;
        }
        node = &node->GetOrCreateChild(keyword[p + 1]);
    }
}

void TrieTree::AddKeyword(std::u16string_view keyword) {
    if (keyword.empty()) {
        return;
    }
    auto& root = roots_[keyword[0]];
    if (!root) {
        root = std::make_unique<TrieNode>();
    }
    root->AddKeyword(keyword, 0);
}

TrieNode* TrieTree::GetRoot(char16_t c) const {
    auto it = roots_.find(c);
    return it != roots_.end() ? it->second.get() : nullptr;
}

const TrieMatchResult& TrieTree::Match(std::u16string_view text) {
    result_.Clear();
    const int n = static_cast<int>(text.size());
    int index = 0;
    while (index < n) {
        const TrieNode* root = GetRoot(CharConverter::Convert(text[index]));
        const int step = root != nullptr ? MatchRoot(text, index, *root) : 0;
        index += step > 0 ? step : 1;
    }
    return result_;
}

int TrieTree::MatchRoot(std::u16string_view text, int startIndex, const TrieNode& root) {
    const int n = static_cast<int>(text.size());
    const TrieNode* node = &root;
    // Only the last (longest) word end along the path is kept.
    int last = -1;
    for (int i = startIndex; i < n;) {
        if (node->isLeaf) {
            last = i;
            if (node->ChildrenCount() == 0) {
                break;
            }
        }
        const int k = FindNextValidStep(text, i, node);
        if (k < 0) {
            break;
        }
        i += k;
    }
    if (last < 0) {
        return 0;
    }
    const int length = last - startIndex + 1;
    result_.Add(startIndex, length);
    return length;
}

int TrieTree::FindNextValidStep(std::u16string_view text, int index, const TrieNode*& node) const {
    const int n = static_cast<int>(text.size());
    for (int k = 1; k <= MaxSkipNum; ++k) {
        if (index + k >= n) {
            break;
        }
        if (const TrieNode* child = node->GetChild(CharConverter::Convert(text[index + k]))) {
            node = child;
            return k;
        }
    }
    return -1;
}

}  // namespace Framework

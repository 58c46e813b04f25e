/*
 * Stores words in a trie of linked nodes and finds them in text through a packed array copy of it.
 * Adding a word grows the linked nodes and marks the copy stale; the next Match rebuilds it,
 * normalises the text into two reused buffers and walks the copy from one start position after
 * another, gathering hits in a result the tree owns. MatchRoot makes the same walk on the linked
 * nodes and appends to that same result without clearing it.
 */
#include "core/TrieTree.h"

#include <algorithm>

#include "core/CharConverter.h"

namespace Framework {

TrieNode* TrieNode::FindExact(char16_t key) const {
    const std::size_t n = keys_.size();
    if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) {
            if (keys_[i] == key) {
                return children_[i].get();
            }
        }
        return nullptr;
    }
    // The binary search relies on the sorted order GetOrCreateChild keeps; the offset found in
    // keys_ is also the child's offset in children_.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    return it != keys_.end() && *it == key ? children_[it - keys_.begin()].get() : nullptr;
}

TrieNode* TrieNode::GetChild(char16_t key) const { return FindExact(CharConverter::ToLowerIfUpper(key)); }

TrieNode& TrieNode::GetOrCreateChild(char16_t key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    // The offset is taken before the insert, which invalidates the iterator; both vectors then
    // grow at the same place and stay parallel.
    const auto at = it - keys_.begin();
    if (it == keys_.end() || *it != key) {
        keys_.insert(it, key);
        children_.insert(children_.begin() + at, std::make_unique<TrieNode>());
    }
    return *children_[at];
}

void TrieNode::AddKeyword(std::u16string_view keyword, int startIndex) {
    const int n = static_cast<int>(keyword.size());
    if (startIndex < 0 || startIndex >= n) {
        return;
    }
    TrieNode* node = this;
    // Prefixes are shared: after "ab", adding "abc" walks the same two nodes, writes the same
    // depth and value again and leaves the word end on b set.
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
    // Match walks only the flat copy, so without this mark a word added after a match would not be
    // found.
    flatStale_ = true;
}

const TrieNode* TrieTree::GetRoot(char16_t c) const {
    auto it = roots_.find(c);
    return it != roots_.end() ? it->second.get() : nullptr;
}

void TrieTree::Rebuild() {
    Flat flat;
    // Breadth first over all roots, so the roots lie together and each node's edges are
    // contiguous.
    std::vector<const TrieNode*> order;
    for (const auto& [key, root] : roots_) {
        auto& page = flat.rootPages[key >> 8];
        if (!page) {
            page = std::make_unique<Flat::RootPage>();
            page->fill(0);
        }
        // Pushing first makes order.size() the node's index + 1, which leaves 0 free to mean no
        // node.
        order.push_back(root.get());
        (*page)[key & 0xFF] = static_cast<std::uint32_t>(order.size());
    }
    // The list grows while it is read, and node i of the copy is order[i]. For "ab" and "ac", root
    // a gets number 1, then its children b and c get 2 and 3, with edges {b, 2} and {c, 3}.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TrieNode& node = *order[i];
        Flat::Node packed;
        packed.firstEdge = static_cast<std::uint32_t>(flat.edges.size());
        packed.edgeCount = static_cast<std::uint32_t>(node.keys_.size());
        packed.isLeaf = node.isLeaf ? 1 : 0;
        // A node with more than four edges gets just its first four keys here; Child then ignores
        // them and reads the edge array.
        for (std::size_t e = 0; e < node.keys_.size() && e < Flat::kInlineKeys; ++e) {
            packed.inlineKeys[e] = node.keys_[e];
        }
        flat.nodes.push_back(packed);
        for (std::size_t e = 0; e < node.keys_.size(); ++e) {
            order.push_back(node.children_[e].get());
            flat.edges.push_back({node.keys_[e], static_cast<std::uint32_t>(order.size())});
        }
    }
    flat_ = std::move(flat);
    flatStale_ = false;
}

// Takes and returns index + 1 numbers, so node must not be 0. All three searches give the same
// answer; the edge count merely picks the cheapest.
std::uint32_t TrieTree::Flat::Child(std::uint32_t node, char16_t key) const {
    const Node& n = nodes[node - 1];
    const Edge* first = edges.data() + n.firstEdge;
    const Edge* last = first + n.edgeCount;
    if (n.edgeCount <= kInlineKeys) {
        for (std::uint32_t j = 0; j < n.edgeCount; ++j) {
            if (n.inlineKeys[j] == key) {
                return first[j].target;
            }
        }
        return 0;
    }
    if (n.edgeCount <= 16) {
        for (const Edge* e = first; e != last; ++e) {
            if (e->key == key) {
                return e->target;
            }
        }
        return 0;
    }
    const Edge* it = std::lower_bound(first, last, key, [](const Edge& e, char16_t k) { return e.key < k; });
    return it != last && it->key == key ? it->target : 0;
}

const TrieMatchResult& TrieTree::Match(std::u16string_view text) {
    result_.Clear();
    if (flatStale_) {
        Rebuild();
    }
    const int n = static_cast<int>(text.size());
    // Sized before the call below, which gets bare pointers to fill; MatchFlat later reads
    // childKeys_ up to the same length.
    rootKeys_.resize(text.size());
    childKeys_.resize(text.size());
    // Each position is normalised once: the root key, and the child key (lower-cased again, as
    // GetChild does) for the look-ahead of the walks.
    CharConverter::ConvertAll(text, rootKeys_.data(), childKeys_.data());
    int index = 0;
    while (index < n) {
        const std::uint32_t root = flat_.Root(rootKeys_[index]);
        const int step = root != 0 ? MatchFlat(n, index, root) : 0;
        // A hit moves past its whole span, skipped characters included, so matches cannot overlap;
        // a miss moves one character on.
        index += step > 0 ? step : 1;
    }
    return result_;
}

// MatchRoot and FindNextValidStep over the flat copy; the two must agree step for step.
int TrieTree::MatchFlat(int n, int startIndex, std::uint32_t root) {
    const char16_t* keys = childKeys_.data();
    std::uint32_t node = root;
    int last = -1;
    for (int i = startIndex; i < n;) {
        const Flat::Node& packed = flat_.nodes[node - 1];
        if (packed.isLeaf) {
            last = i;
            if (packed.edgeCount == 0) {
                break;
            }
        }
        int k = 1;
        std::uint32_t next = 0;
        // With MaxSkipNum 3, "ab" is found in "axxb": k reaches 3, i becomes 3 and the length is
        // 4.
        for (; k <= MaxSkipNum && i + k < n; ++k) {
            next = flat_.Child(node, keys[i + k]);
            if (next != 0) {
                break;
            }
        }
        if (next == 0) {
            break;
        }
        node = next;
        i += k;
    }
    if (last < 0) {
        return 0;
    }
    // Measured to the last word end, not to where the walk stopped: with "ab" and "abcd", the text
    // "abcx" is walked as far as c but gives length 2.
    const int length = last - startIndex + 1;
    result_.Add(startIndex, length);
    return length;
}

// Does not compare text[startIndex] with root, so the caller must pass the root that fits that
// character. It reads the linked nodes and so needs no Rebuild.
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

// node changes only on success; after -1 it still points at the node the search began from.
int TrieTree::FindNextValidStep(std::u16string_view text, int index, const TrieNode*& node) const {
    const int n = static_cast<int>(text.size());
    // The nearest continuation wins and is never reconsidered.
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

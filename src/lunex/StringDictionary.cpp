/*
 * Keeps the pairs in a vector, in the order they were added, and maps each key to its position in
 * that vector. Find turns a key into a position and reads the vector with no bounds check, so
 * every change has to leave both containers in step.
 */
#include "lunex/StringDictionary.h"

#include <algorithm>
#include <stdexcept>

namespace lunex {

// A key repeated in the list throws, because the entries go through Add and not Set.
StringDictionary::StringDictionary(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) Add(e.first, e.second);
}

bool StringDictionary::ContainsValue(std::string_view value) const {
    // The index covers keys only, so this compares every value until one matches.
    return std::any_of(entries_.begin(), entries_.end(), [value](const Entry& e) { return e.second == value; });
}

void StringDictionary::Add(const std::string& key, const std::string& value) {
    if (ContainsKey(key)) throw std::invalid_argument("an entry with the key \"" + key + "\" is already there");
    // The size before the append is the position the new entry is about to get.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, value);
}

void StringDictionary::Set(const std::string& key, const std::string& value) {
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second].second = value;
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, value);
}

// The reference points into the vector, so a later Add, Set, Remove or Clear can invalidate it.
const std::string& StringDictionary::Get(std::string_view key) const {
    if (const std::string* v = Find(key)) return *v;
    throw std::out_of_range("the key \"" + std::string(key) + "\" is not in the dictionary");
}

std::optional<std::string> StringDictionary::TryGetValue(std::string_view key) const {
    if (const std::string* v = Find(key)) return *v;
    return std::nullopt;
}

bool StringDictionary::Remove(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Entries behind the gap moved down by one: after removing position 1 of 0, 1, 2, the key
    // stored with 2 now needs 1.
    for (auto& [k, i] : index_) {
        if (i > at) --i;
    }
    return true;
}

void StringDictionary::Clear() {
    entries_.clear();
    index_.clear();
}

const std::string* StringDictionary::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

}  // namespace lunex

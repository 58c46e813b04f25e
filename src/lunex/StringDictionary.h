// The platform's generic dictionary from text to text, as client code and scripts use it
// (System.Collections.Generic.Dictionary_string_string). Entries keep the order in which their keys
// were first added; overwriting a value keeps its place, removing a key closes the gap. Lookups by
// key go through an index, so large dictionaries stay cheap. One thread at a time.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Type.h"

namespace lunex {

class StringDictionary : public engine::Typed {
    KIV_TYPE(StringDictionary, engine::Typed, "System.Collections.Generic.Dictionary`2[string,string]")
public:
    using Entry = std::pair<std::string, std::string>;

    StringDictionary() = default;
    StringDictionary(std::initializer_list<Entry> entries);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    bool ContainsValue(std::string_view value) const;

    // Adds a new key; a key that is already there throws std::invalid_argument.
    void Add(const std::string& key, const std::string& value);
    // Adds or overwrites.
    void Set(const std::string& key, const std::string& value);
    // The value; a missing key throws std::out_of_range naming it.
    const std::string& Get(std::string_view key) const;
    std::optional<std::string> TryGetValue(std::string_view key) const;
    bool Remove(std::string_view key);
    void Clear();

    // The entries in their order.
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    const std::string* Find(std::string_view key) const;

    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

}  // namespace lunex

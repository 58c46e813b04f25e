// Carriers that let a plain-field serialiser store what it cannot store itself: a bit array (as
// a text of '0' and '1'), a list, and a dictionary (as two parallel lists).
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Framework {

class SerializationBitArray {
public:
    SerializationBitArray() = default;
    explicit SerializationBitArray(std::vector<bool> target_) : target(std::move(target_)) {}

    const std::vector<bool>& ToBitArray() const { return target; }

    // flags gets one character per bit, last bit first: bit 0 is the last character.
    void OnBeforeSerialize();
    // target gets one bit per character of flags; '1' sets it, anything else clears it.
    void OnAfterDeserialize();

    std::string flags;
    std::vector<bool> target;
};

template <class... T>
class Serialization;

template <class T>
class Serialization<T> {
public:
    Serialization() = default;
    explicit Serialization(std::vector<T> target_) : target(std::move(target_)) {}

    const std::vector<T>& ToList() const { return target; }

    std::vector<T> target;
};

template <class TKey, class TValue>
class Serialization<TKey, TValue> {
public:
    using Dictionary = std::unordered_map<TKey, TValue>;

    Serialization() = default;
    explicit Serialization(Dictionary target_) : target(std::move(target_)) {}

    const Dictionary& ToDictionary() const { return target; }

    // keys and values get the entries in the dictionary's order, matching by position.
    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        keys.reserve(target.size());
        values.reserve(target.size());
        for (const auto& [key, value] : target) {
            keys.push_back(key);
            values.push_back(value);
        }
    }

    // Pairs keys[i] with values[i]; surplus elements of the longer list are ignored.
    // std::invalid_argument for a repeated key (target is then left as it was).
    void OnAfterDeserialize() {
        const std::size_t n = std::min(keys.size(), values.size());
        Dictionary restored;
        restored.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!restored.emplace(keys[i], values[i]).second) {
                throw std::invalid_argument("Serialization: an item with the same key has already been added");
            }
        }
        target = std::move(restored);
    }

    std::vector<TKey> keys;
    std::vector<TValue> values;
    Dictionary target;
};

}  // namespace Framework

// A text or binary file packed as an asset: ".txt", ".json", ".lua", ".bytes" and the like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Object.h"

namespace engine {

class TextAsset : public Object {
    KIV_TYPE(TextAsset, Object, "Engine.TextAsset")

    TextAsset() = default;
    TextAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Object(std::move(name)), bytes_(std::move(bytes)) {}

    // The content as text (the bytes unchanged, read as UTF-8).
    std::string GetText() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<std::uint8_t>& GetBytes() const { return bytes_; }

protected:
    // Assets are freed at once; one that the store does not own is only marked destroyed.
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine

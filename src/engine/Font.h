// A font file (".ttf", ".otf") kept as data: the engine does not rasterise glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Object.h"

namespace engine {

class Font : public Object {
    KIV_TYPE(Font, Object, "Engine.Font")

    Font() = default;
    Font(std::string name, std::vector<std::uint8_t> data) : Object(std::move(name)), data_(std::move(data)) {}

    const std::vector<std::uint8_t>& GetData() const { return data_; }

protected:
    // Assets are freed at once; one that the store does not own is only marked destroyed.
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace engine

/*
 * Keeps one table of layer names for the whole process, indexed by layer number, with an empty
 * string for an unnamed layer. Lookups scan it from 0 up and masks are built from those lookups.
 * SetLayerName checks the table before writing, so a name has at most one match.
 */
#include "engine/LayerMask.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

std::array<std::string, LayerMask::kLayerCount> DefaultNames() {
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[1] = "Effects";
    names[2] = "NoRaycast";
    names[4] = "Water";
    names[5] = "UI";
    return names;
}

std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = DefaultNames();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this check an empty name would match layer 3.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i) {
        if (names[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
    std::uint32_t mask = 0;
    for (const auto& name : names) {
        const int layer = NameToLayer(name);
        // "Default" and "UI" give 1 | 32 = 33, and a repeated name sets the same bit again. The
        // shift is unsigned because layer 31 needs the top bit.
        if (layer >= 0) mask |= 1u << static_cast<std::uint32_t>(layer);
    }
    return static_cast<int>(mask);
}

bool LayerMask::SetLayerName(int layer, std::string name, std::string* error) {
    auto fail = [error](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    if (layer < kFirstUserLayer || layer >= kLayerCount) {
        return fail("layer " + std::to_string(layer) + " cannot be named (user layers are 8 to 31)");
    }
    if (name.empty()) return fail("layer " + std::to_string(layer) + " has an empty name");
    const int other = NameToLayer(name);
    // Giving a layer the name it already has succeeds.
    if (other >= 0 && other != layer) return fail("the name '" + name + "' is already layer " + std::to_string(other));
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
    return true;
}

void LayerMask::ResetLayerNames() { Names() = DefaultNames(); }

}  // namespace engine

/*
 * Builds layer masks by OR-ing bits, so duplicates change nothing and an empty list gives 0; names
 * are resolved by the engine.
 */
#include "core/LayerUtil.h"

#include <cstdint>

#include "engine/LayerMask.h"

namespace Framework {

int LayerUtil::GetLayerMask(const std::vector<int>& layers) {
    std::uint32_t mask = 0;
    // The shift is unsigned so that bit 31 is well defined; layers {0, 33} give 3.
    for (int layer : layers) mask |= 1u << (static_cast<std::uint32_t>(layer) & 31u);
    return static_cast<int>(mask);
}

int LayerUtil::GetLayerMask(const std::vector<std::string>& names) { return engine::LayerMask::GetMask(names); }

int LayerUtil::NameToLayer(const std::string& name) { return engine::LayerMask::NameToLayer(name); }

int LayerUtil::GetLayerMaskUnion(const std::vector<int>& layerMasks) {
    int mask = 0;
    for (int m : layerMasks) mask |= m;
    return mask;
}

}  // namespace Framework

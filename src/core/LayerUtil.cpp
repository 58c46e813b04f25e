#include "core/LayerUtil.h"

#include <cstdint>

namespace Framework {

int LayerUtil::GetLayerMask(const std::vector<int>& layers) {
    std::uint32_t mask = 0;
    for (int layer : layers) mask |= 1u << (static_cast<std::uint32_t>(layer) & 31u);
    return static_cast<int>(mask);
}

int LayerUtil::GetLayerMaskUnion(const std::vector<int>& layerMasks) {
    int mask = 0;
    for (int m : layerMasks) mask |= m;
    return mask;
}

}  // namespace Framework

// Layer masks from layer numbers and masks. Main thread only.
#pragma once

#include <vector>

#include "engine/Type.h"

namespace Framework {

class LayerUtil : public engine::Typed {
    KIV_TYPE(LayerUtil, engine::Typed, "Framework.LayerUtil")

    // OR of 1 << (layer AND 31): every number is taken modulo 32 (32 gives bit 0, -1 bit 31).
    static int GetLayerMask(const std::vector<int>& layers);
    // OR of all masks.
    static int GetLayerMaskUnion(const std::vector<int>& layerMasks);
};

}  // namespace Framework

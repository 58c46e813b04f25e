// Layer numbers and layer masks from layer names, numbers and masks. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/Type.h"

namespace Framework {

class LayerUtil : public engine::Typed {
    KIV_TYPE(LayerUtil, engine::Typed, "Framework.LayerUtil")

    // The engine's mask of the named layers; a name that is no layer adds nothing.
    static int GetLayerMask(const std::vector<std::string>& names);
    // OR of 1 << (layer AND 31): every number is taken modulo 32 (32 gives bit 0, -1 bit 31).
    static int GetLayerMask(const std::vector<int>& layers);
    // OR of all masks.
    static int GetLayerMaskUnion(const std::vector<int>& layerMasks);
    // The engine's layer number of the name, -1 when there is no such layer.
    static int NameToLayer(const std::string& name);
};

}  // namespace Framework

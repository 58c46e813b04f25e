/*
 * Sets a light's fields from JSON, answering false and keeping the old value when the new one has
 * the wrong shape, and hands other names to Component.
 */
#include "engine/Light.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

bool Light::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "intensity") {
        if (!value.is_number() || !std::isfinite(value.get<double>())) return false;
        intensity_ = value.get<float>();
        return true;
    }
    if (name == "color") {
        if (!value.is_array() || value.size() != 4) return false;
        // Collected here first, so a bad fourth entry cannot leave color_ half changed.
        float c[4];
        for (std::size_t i = 0; i < 4; ++i) {
            if (!value[i].is_number() || !std::isfinite(value[i].get<double>())) return false;
            c[i] = value[i].get<float>();
        }
        color_ = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine

#include "engine/Image.h"

#include <nlohmann/json.hpp>

namespace engine {

bool Image::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "color") {
        if (!value.is_array() || value.size() != 4) return false;
        for (const auto& part : value) {
            if (!part.is_number()) return false;
        }
        color_ = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine

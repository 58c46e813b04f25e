#include "engine/Canvas.h"

#include <nlohmann/json.hpp>

namespace engine {

bool Canvas::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "renderMode") {
        if (!value.is_number_integer()) return false;
        const int mode = value.get<int>();
        if (mode < 0 || mode > 2) return false;
        renderMode_ = static_cast<RenderMode>(mode);
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine

/*
 * Stores a polygon outline given as a JSON list of points and leaves other fields to Component.
 */
#include "engine/PolygonCollider2D.h"

#include <nlohmann/json.hpp>

#include "engine/ui/FieldValues.h"

namespace engine {

bool PolygonCollider2D::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "points") {
        if (!value.is_array()) return false;
        // Filled aside and moved in at the end, so one bad point leaves the old outline whole.
        std::vector<Vector2> points;
        for (const auto& p : value) {
            Vector2 v;
            if (!fields::Vec2(p, v)) return false;
            points.push_back(v);
        }
        points_ = std::move(points);
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine

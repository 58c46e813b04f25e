// A 2D polygon collider: a closed outline of points in the local space of its object. The headless
// engine runs no 2D physics; the outline is read by whoever tests points against it.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class PolygonCollider2D : public Component {
    KIV_TYPE(PolygonCollider2D, Component, "Engine.PolygonCollider2D")

    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points) { points_ = std::move(points); }

    // "points" ([[x, y], ...]).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    std::vector<Vector2> points_;
};

}  // namespace engine

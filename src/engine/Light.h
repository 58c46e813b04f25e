// Lights as data: a light's strength and colour, which scene code reads and scales. Nothing is lit.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Light : public Component {
    KIV_TYPE(Light, Component, "Engine.Light")
    KIV_COPYABLE(Light)

    float intensity() const { return intensity_; }
    void SetIntensity(float v) { intensity_ = v; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

    // "intensity" (number), "color" ([r, g, b, a]); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const Light& source) {
        intensity_ = source.intensity_;
        color_ = source.color_;
    }

private:
    float intensity_ = 1.0f;
    Color color_ = Color::White();
};

}  // namespace engine

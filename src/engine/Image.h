// A user-interface image: a picture drawn over its rect transform, tinted by a colour. Rendering
// is data: nothing is drawn. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Image : public Component {
    KIV_TYPE(Image, Component, "Engine.UI.Image")
    KIV_COPYABLE(Image)

    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

    // "color" ([r, g, b, a]); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    void CopyFields(const Image& source) { color_ = source.color_; }

private:
    Color color_ = Color::White();
};

}  // namespace engine

// Measures its object's laid-out rectangle at once: rebuilds the layout immediately and gives, per
// axis, the minimum size where the object's content-size fitter fits to the minimum, else the
// preferred size (also without a fitter). Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/ui/Layout.h"

namespace Framework {

class ContentSizeImmediate : public engine::Component {
    KIV_TYPE(ContentSizeImmediate, engine::Component, "Framework.ContentSizeImmediate")

    // The object's component, added when missing; null for a missing object.
    static ContentSizeImmediate* Get(engine::SceneObject* go);

    // (width, height); (0, 0) with an error line on an object without a rectangle.
    engine::Vector2 GetPreferredSize();

private:
    engine::Ref<engine::RectTransform> rect_;
    engine::Ref<engine::ContentSizeFitter> fitter_;
    bool looked_ = false;
};

}  // namespace Framework

// Base of the user-interface components: told when the size of their rectangle changes and when
// the canvas groups above them change. Main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {

class RectTransform;

class UIBehaviour : public Component {
    KIV_TYPE(UIBehaviour, Component, "Engine.EventSystems.UIBehaviour")

    // Enabled on an active object.
    bool IsActive() const { return isActiveAndEnabled(); }

    // Called when the rectangle of the object changed size or position in its parent.
    virtual void OnRectTransformDimensionsChange() {}
    // Called when a canvas group on the object or above it changed.
    virtual void OnCanvasGroupChanged() {}

    // The object's rect transform, or null when the object has a plain transform.
    RectTransform* rectTransform() const;
};

}  // namespace engine

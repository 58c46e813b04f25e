/*
 * Clears both references on the Image of its own object, or does nothing without one.
 */
#include "activity/ImagePartner.h"

#include "engine/Image.h"

namespace com::quorrel::tessaly {

void ImagePartner::OnDestroy() {
    if (auto* image = sceneObject().GetComponent<engine::Image>()) {
        image->SetSprite(nullptr);
        image->SetMaterial(nullptr);
    }
}

}  // namespace com::quorrel::tessaly

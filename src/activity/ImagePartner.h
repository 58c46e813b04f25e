// Lets go of its image's sprite and material when its panel object is destroyed, so the panel's
// textures can be freed with it. Main thread only.
#pragma once

#include "engine/Component.h"

namespace com::quorrel::tessaly {

class ImagePartner : public engine::Component {
    KIV_TYPE(ImagePartner, engine::Component, "com.quorrel.tessaly.ImagePartner")
public:
    void OnDestroy() override;
};

}  // namespace com::quorrel::tessaly

/*
 * Finds an object's rectangle by a runtime-checked cast of its transform.
 */
#include "engine/ui/UIBehaviour.h"

#include "engine/RectTransform.h"

namespace engine {

RectTransform* UIBehaviour::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

}  // namespace engine

/*
 * Looks up the rectangle and the fitter once, forces a layout pass and then reads one size per
 * axis, so a caller needn't wait for the regular layout.
 */
#include "ui/widgets/ContentSizeImmediate.h"

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"

namespace Framework {

ContentSizeImmediate* ContentSizeImmediate::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<ContentSizeImmediate>(go);
}

engine::Vector2 ContentSizeImmediate::GetPreferredSize() {
    // The flag also remembers a failed lookup, so a fitter added after the first call is not
    // noticed.
    if (!looked_) {
        rect_ = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
        fitter_ = engine::Ref<engine::ContentSizeFitter>(GetComponent<engine::ContentSizeFitter>());
        looked_ = true;
    }
    engine::RectTransform* rect = rect_.Get();
    if (rect == nullptr) {
        CLogger::LogError("ContentSizeImmediate.GetPreferredSize: no rectangle on " +
                          UIEventUtil::GetGOPath(&sceneObject()));
        return {0, 0};
    }
    // Must come before the sizes are read, or they could reflect the content before its latest
    // change.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    using Fit = engine::ContentSizeFitter::FitMode;
    const engine::ContentSizeFitter* fitter = fitter_.Get();
    float size[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        // Axis 0 is the width. A fitter with MinSize across and another mode down yields the
        // minimum width and the preferred height.
        const Fit mode = fitter == nullptr ? Fit::Unconstrained : axis == 0 ? fitter->horizontalFit() : fitter->verticalFit();
        size[axis] = mode == Fit::MinSize ? engine::LayoutUtility::GetMinSize(*rect, axis)
                                          : engine::LayoutUtility::GetPreferredSize(*rect, axis);
    }
    return {size[0], size[1]};
}

}  // namespace Framework

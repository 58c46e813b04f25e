// The engine's button whose colour tint shows on every active graphic of its object and of all its
// descendants (icons, labels, frames), not only on its target graphic. Sprite swap and animation
// work as on the button. Main thread only.
#pragma once

#include "engine/ui/Selectable.h"

namespace Core {

class ButtonWithChild : public engine::Button {
    KIV_TYPE(ButtonWithChild, engine::Button, "Core.ButtonWithChild")

protected:
    void DoStateTransition(SelectionState state, bool instant) override;

private:
    void TintAll(engine::Color target, bool instant);
    void FireTrigger(const std::string& trigger);
};

}  // namespace Core

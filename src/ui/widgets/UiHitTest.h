// A reusable hit test against the current event system's raycasters: one pointer record and one
// result list, made once per component and reused for every test. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/EventSystem.h"
#include "engine/Math.h"

namespace Kiv {

class UiHitTest {
public:
    UiHitTest()
        : record_(std::make_shared<engine::PointerEventData>(engine::EventSystem::current())),
          results_(std::make_unique<std::vector<engine::RaycastResult>>()) {}

    // True when anything of the user interface lies at the screen point; false without an
    // event system (or once dropped).
    bool Hits(engine::Vector2 at) {
        engine::EventSystem* system = engine::EventSystem::current();
        if (system == nullptr || !record_ || !results_) return false;
        record_->SetPosition(at);
        results_->clear();
        system->RaycastAll(*record_, *results_);
        return !results_->empty();
    }
    void ClearResults() {
        if (results_) results_->clear();
    }
    // Lets go of the record and the list (when the component is destroyed).
    void Drop() {
        record_.reset();
        ClearResults();
        results_.reset();
    }

private:
    std::shared_ptr<engine::PointerEventData> record_;
    std::unique_ptr<std::vector<engine::RaycastResult>> results_;
};

}  // namespace Kiv

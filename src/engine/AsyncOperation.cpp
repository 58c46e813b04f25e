#include "engine/AsyncOperation.h"

#include "engine/Debug.h"

namespace engine {

void AsyncOperation::OnCompleted(CompletedHandler handler) {
    if (!handler) return;
    if (done_) {
        handler(*this);
        return;
    }
    completed_.push_back(std::move(handler));
}

void AsyncOperation::Complete() {
    if (done_) return;
    done_ = true;
    progress_ = 1;
    auto handlers = std::move(completed_);
    completed_.clear();
    // Keep the operation alive while its handlers run, even if they drop the last share of it.
    std::shared_ptr<AsyncOperation> keep = weak_from_this().lock();
    for (auto& h : handlers) {
        try {
            h(*this);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

}  // namespace engine

// The module's on-screen error window: the last error record, shown until closed, with a button
// that copies it. Records of other levels are ignored. Added by the log hook when the error panel
// is switched on. Main thread only.
#pragma once

#include <optional>

#include "activity/Logger.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace com::quorrel::tessaly {

class ShowErrorPanel : public engine::Component, public ILogRecorder {
    KIV_TYPE(ShowErrorPanel, engine::Component, "com.quorrel.tessaly.ShowErrorPanel")
public:
    static constexpr float POS_COF = 0.125f;
    static constexpr float SIZE_COF = 0.75f;
    static constexpr int WINDOW_ID = 2147483647;
    static constexpr std::size_t MAX_SHOWN = 2000;

    void Awake() override;
    void OnGUI() override;
    void Add(const Log& log) override;
    void Dispose() override { targetLog_.reset(); }

    bool Visible() const { return visible_; }
    const std::optional<Log>& TargetLog() const { return targetLog_; }
    const engine::Rect& WindowRect() const { return windowRect_; }

private:
    engine::Color LOG_TYPE_ERROR_COLOR = engine::Color::White();
    engine::Rect windowRect_{};
    bool visible_ = false;
    std::optional<Log> targetLog_;
};

}  // namespace com::quorrel::tessaly

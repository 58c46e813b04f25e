// The player's graphics quality levels, from 0 (the lowest) to kLevelCount - 1. Headless, so a
// level is only a number that the client sets and reads back. Main thread only.
#pragma once

namespace engine {

class QualitySettings {
public:
    static constexpr int kLevelCount = 6;
    static constexpr int kDefaultLevel = 3;

    static int GetQualityLevel();
    // Levels outside the range are clamped to it.
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    static void Reset();
};

}  // namespace engine

/*
 * Keeps the quality level as one global number, clamped on writing so that it stays a valid level:
 * 9 becomes 5.
 */
#include "engine/QualitySettings.h"

#include <algorithm>

namespace engine {

namespace {
int g_level = QualitySettings::kDefaultLevel;
}  // namespace

int QualitySettings::GetQualityLevel() { return g_level; }

void QualitySettings::SetQualityLevel(int level, bool /*applyExpensiveChanges*/) {
    g_level = std::clamp(level, 0, kLevelCount - 1);
}

void QualitySettings::Reset() { g_level = kDefaultLevel; }

}  // namespace engine

// Live line charts that artists place in scenes and templates on an object holding (or holding
// below it) a coordinate chart of the chart package: frame rate, the engine's total allocated
// memory, and the collected heap's size and use. Each adds one point (and one x label, the frame
// count) per second of frame time and keeps the newest 50. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

namespace mw::chart {
class CoordinateChart;
class LineSerie;
}  // namespace mw::chart

// What the three share: the chart they feed, the time and frames since the last point.
class ChartelBase : public engine::Component {
    KIV_TYPE(ChartelBase, engine::Component, "ChartelBase")

    engine::Ref<mw::chart::CoordinateChart> chart;
    float ftime = 0;
    bool isEnble = false;
    int totalFrame = 0;
    int maxCache = 50;

protected:
    // Finds the chart (the object's own, else the first below it, depth first), clears it and
    // titles it; false, with an error log, when there is none.
    bool SetUpChart(const char* title, bool showLegend);
    // A series with symbols shown and the point cache.
    void AddSerie(const char* name);
    // The chart's series of that name while the chart lives; null otherwise.
    mw::chart::LineSerie* Serie(const char* name) const;
    // Advances the clock; true when a point is due (the label is then added and the clock reset).
    bool Tick();
};

class FPSChartel : public ChartelBase {
    KIV_TYPE(FPSChartel, ChartelBase, "FPSChartel")

    static constexpr const char* kSerie = "fps";

    float frameCount = 0;
    float fps = 0;
    mw::chart::LineSerie* serie() const { return Serie(kSerie); }

    void Awake() override;
    void Update() override;
};

class TotalMemoryChartel : public ChartelBase {
    KIV_TYPE(TotalMemoryChartel, ChartelBase, "TotalMemoryChartel")

    static constexpr const char* kSerie = "TotalAllocated";

    float fps = 0;
    mw::chart::LineSerie* TotalAllocatedSerie() const { return Serie(kSerie); }

    void Awake() override;
    void OnEnable() override { isEnble = true; }
    void OnDisable() override { isEnble = false; }
    void Update() override;
};

class VexoMemoryChartel : public ChartelBase {
    KIV_TYPE(VexoMemoryChartel, ChartelBase, "VexoMemoryChartel")

    static constexpr const char* kHeapSerie = "VexoHeap";
    static constexpr const char* kUsedSerie = "VexoUsed";

    float fps = 0;
    mw::chart::LineSerie* HeapSerie() const { return Serie(kHeapSerie); }
    mw::chart::LineSerie* UsedSerie() const { return Serie(kUsedSerie); }

    void Awake() override;
    void OnEnable() override { isEnble = true; }
    void OnDisable() override { isEnble = false; }
    void Update() override;
};

/*
 * Samples frame rate and memory figures into line charts about once a second. Awake finds and
 * prepares the chart and adds the series; Update asks Tick whether a point is due, adds the values
 * and zeroes ftime. Without a chart, Tick stays false and the component does nothing.
 */
#include "platform/Chartels.h"

#include <string>

#include "engine/Debug.h"
#include "engine/Profiler.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "middleware/chart/Chart.h"

namespace {

constexpr double kBytesToMegabytes = 9.536743e-7;

mw::chart::CoordinateChart* FindChart(const engine::Transform& node) {
    if (auto* chart = node.sceneObject().GetComponent<mw::chart::CoordinateChart>()) return chart;
    for (int i = 0; i < node.childCount(); ++i) {
        if (auto* chart = FindChart(*node.GetChild(i))) return chart;
    }
    return nullptr;
}

// The value is narrowed to float precision before it is widened again: 104857600 bytes give 100.
double Megabytes(std::int64_t bytes) { return static_cast<double>(static_cast<float>(bytes * kBytesToMegabytes)); }

}  // namespace

bool ChartelBase::SetUpChart(const char* title, bool showLegend) {
    chart = engine::Ref<mw::chart::CoordinateChart>(FindChart(sceneObject().transform()));
    if (!chart) {
        engine::Debug::LogError(GetType().FullName() + " on " + sceneObject().GetName() + ": no coordinate chart to feed");
        return false;
    }
    chart->ClearData();
    chart->title().text = title;
    // The labels and each series get the same limit, so old labels and old points drop out
    // together.
    chart->xAxis().SetMaxCache(maxCache);
    chart->yAxis().SetMinMaxType(mw::chart::AxisMinMaxType::MinMax);
    chart->legend().show = showLegend;
    return true;
}

void ChartelBase::AddSerie(const char* name) {
    mw::chart::LineSerie& s = chart->AddSerie(name);
    s.SetSymbolShow(true);
    s.SetMaxCache(maxCache);
}

mw::chart::LineSerie* ChartelBase::Serie(const char* name) const {
    mw::chart::CoordinateChart* live = chart.Get();
    return live != nullptr ? live->GetSerie(name) : nullptr;
}

namespace {
void AddPoint(mw::chart::LineSerie* serie, double value) {
    if (serie != nullptr) serie->AddData(value);
}
}  // namespace

// ftime is left standing on true because the frame rate divides by it, so the caller must zero it
// or every later frame is due. The label is already added by then, and each series needs its value
// in the same update.
bool ChartelBase::Tick() {
    if (!chart) return false;
    ftime += engine::Time::deltaTime();
    ++totalFrame;
    if (ftime < 1.f) return false;
    chart->AddXAxisData(std::to_string(totalFrame));
    return true;
}

void FPSChartel::Awake() {
    if (SetUpChart("FPS", false)) AddSerie(kSerie);
}

void FPSChartel::Update() {
    if (chart) frameCount += 1;
    if (!Tick()) return;
    // Dividing by the real elapsed time keeps long frames honest: four frames of 0.25 s give 4 / 1
    // = 4, and a single frame of 2 s gives 1 / 2 = 0.5.
    fps = frameCount / ftime;
    AddPoint(serie(), fps);
    ftime = 0;
    frameCount = 0;
}

void TotalMemoryChartel::Awake() {
    if (SetUpChart("Memory(MB)", true)) AddSerie(kSerie);
}

void TotalMemoryChartel::Update() {
    if (!Tick()) return;
    AddPoint(TotalAllocatedSerie(), Megabytes(engine::Profiler::GetTotalAllocatedMemoryLong()));
    ftime = 0;
}

void VexoMemoryChartel::Awake() {
    if (!SetUpChart("Vexo Memory(MB)", true)) return;
    AddSerie(kHeapSerie);
    AddSerie(kUsedSerie);
}

void VexoMemoryChartel::Update() {
    if (!Tick()) return;
    AddPoint(HeapSerie(), Megabytes(engine::Profiler::GetVexoHeapSizeLong()));
    AddPoint(UsedSerie(), Megabytes(engine::Profiler::GetVexoUsedSizeLong()));
    ftime = 0;
}

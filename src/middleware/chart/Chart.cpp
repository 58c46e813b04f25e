/*
 * Holds a line chart's points and labels in memory and derives the y range from them. Values reach
 * a series by name through the chart, while labels go straight to an axis. Both trim their oldest
 * entries on every append and cache change. The range is recomputed from the stored points on each
 * call, so trimmed points no longer count.
 */
#include "middleware/chart/Chart.h"

#include <algorithm>

namespace mw::chart {

void LineSerie::SetMaxCache(int count) {
    maxCache_ = count;
    Trim();
}

void LineSerie::AddData(double value) {
    data_.push_back(value);
    Trim();
}

void LineSerie::Trim() {
    // Zero or less means unlimited; without this return, a cache of 0 would drop every point as it
    // is added.
    if (maxCache_ <= 0) return;
    while (data_.size() > static_cast<std::size_t>(maxCache_)) data_.pop_front();
}

void Axis::SetMaxCache(int count) {
    maxCache_ = count;
    Trim();
}

void Axis::AddData(std::string label) {
    labels_.push_back(std::move(label));
    Trim();
}

void Axis::Trim() {
    if (maxCache_ <= 0) return;
    while (labels_.size() > static_cast<std::size_t>(maxCache_)) labels_.pop_front();
}

LineSerie& CoordinateChart::AddSerie(std::string name) {
    series_.push_back(std::make_unique<LineSerie>(std::move(name)));
    return *series_.back();
}

LineSerie* CoordinateChart::GetSerie(std::string_view name) {
    for (auto& s : series_) {
        // With duplicate names the earliest added wins, so later ones are reachable only by index.
        if (s->serieName() == name) return s.get();
    }
    return nullptr;
}

bool CoordinateChart::AddData(std::string_view serieName, double value) {
    LineSerie* s = GetSerie(serieName);
    if (s == nullptr) return false;
    s->AddData(value);
    return true;
}

void CoordinateChart::ClearData() {
    // Destroys the series, so references and pointers to them dangle; axes keep their cache size
    // and range type.
    series_.clear();
    for (Axis& a : xAxes_) a.ClearData();
    for (Axis& a : yAxes_) a.ClearData();
}

namespace {
template <class Pick>
double Extreme(const std::vector<std::unique_ptr<LineSerie>>& series, double start, Pick pick) {
    double out = start;
    bool any = false;
    for (const auto& s : series) {
        for (double v : s->data()) {
            // The first value replaces `start`, so the minimum of 3 and 5 is 3, not 0.
            out = any ? pick(out, v) : v;
            any = true;
        }
    }
    return any ? out : 0.0;
}
}  // namespace

double CoordinateChart::YMin() const {
    if (yAxes_.front().minMaxType() != AxisMinMaxType::MinMax) return 0.0;
    return Extreme(series_, 0.0, [](double a, double b) { return std::min(a, b); });
}

double CoordinateChart::YMax() const {
    const double largest = Extreme(series_, 0.0, [](double a, double b) { return std::max(a, b); });
    if (yAxes_.front().minMaxType() == AxisMinMaxType::MinMax) return largest;
    // Points 0.2 and 0.6 give 1; 0.6 and 4 give 4.
    return std::max(1.0, largest);
}

}  // namespace mw::chart

// The chart-drawing package, headless: a coordinate chart is a component whose title, line
// series, axes and legend are plain data. Nothing is drawn; tests read the data. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace mw::chart {

// A line of points. With a cache of N > 0 points only the newest N are kept.
class LineSerie {
public:
    explicit LineSerie(std::string name) : name_(std::move(name)) {}

    const std::string& serieName() const { return name_; }
    bool symbolShow() const { return symbolShow_; }
    void SetSymbolShow(bool show) { symbolShow_ = show; }
    int maxCache() const { return maxCache_; }
    // Also drops the oldest points beyond the new cache.
    void SetMaxCache(int count);

    void AddData(double value);
    const std::deque<double>& data() const { return data_; }
    void ClearData() { data_.clear(); }

private:
    void Trim();

    std::string name_;
    bool symbolShow_ = false;
    int maxCache_ = 0;
    std::deque<double> data_;
};

// How an axis chooses its range.
enum class AxisMinMaxType { Default = 0, MinMax = 1, Custom = 2 };

// An axis with its category labels; with a label cache of N > 0 only the newest N are kept.
class Axis {
public:
    int maxCache() const { return maxCache_; }
    void SetMaxCache(int count);
    AxisMinMaxType minMaxType() const { return minMaxType_; }
    void SetMinMaxType(AxisMinMaxType type) { minMaxType_ = type; }

    void AddData(std::string label);
    const std::deque<std::string>& labels() const { return labels_; }
    void ClearData() { labels_.clear(); }

private:
    void Trim();

    int maxCache_ = 0;
    AxisMinMaxType minMaxType_ = AxisMinMaxType::Default;
    std::deque<std::string> labels_;
};

struct Title {
    std::string text;
};

struct Legend {
    bool show = false;
};

// A chart with an x and a y axis (one of each unless more are added) and any number of line series.
class CoordinateChart : public engine::Component {
    KIV_TYPE(CoordinateChart, engine::Component, "Chart.CoordinateChart")

    Title& title() { return title_; }
    Legend& legend() { return legend_; }

    // Appends a series named `name` and returns it (series keep their addresses).
    LineSerie& AddSerie(std::string name);
    // The first series of that name, or null.
    LineSerie* GetSerie(std::string_view name);
    std::size_t serieCount() const { return series_.size(); }
    LineSerie& serie(std::size_t index) { return *series_.at(index); }

    Axis& xAxis(std::size_t index = 0) { return xAxes_.at(index); }
    Axis& yAxis(std::size_t index = 0) { return yAxes_.at(index); }

    // One point to the series named `serieName`; false when there is none.
    bool AddData(std::string_view serieName, double value);
    // One label to the first x axis.
    void AddXAxisData(std::string label) { xAxes_.front().AddData(std::move(label)); }
    // Drops every series and every axis label.
    void ClearData();

    // The range the y axis shows: the data's smallest and largest value when it fits min-max
    // (0 and 0 without data), 0 to the largest value (at least 1) otherwise.
    double YMin() const;
    double YMax() const;

private:
    Title title_;
    Legend legend_;
    std::vector<std::unique_ptr<LineSerie>> series_;
    std::vector<Axis> xAxes_ = std::vector<Axis>(1);
    std::vector<Axis> yAxes_ = std::vector<Axis>(1);
};

}  // namespace mw::chart

// Every type of the chart-drawing package that declares itself, registered by name in one go.
#pragma once

namespace mw::chart {

void RegisterChartTypes();

}  // namespace mw::chart

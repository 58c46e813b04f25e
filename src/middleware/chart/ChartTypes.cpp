/*
 * Makes CoordinateChart, the chart component declared here, known to the engine.
 */
#include "middleware/chart/ChartTypes.h"

#include "middleware/chart/Chart.h"

namespace mw::chart {

void RegisterChartTypes() { engine::RegisterType<CoordinateChart>(); }

}  // namespace mw::chart

#include "ui/model/ChartTypes.h"

#include "core/InstanceCounters.h"

void AppendPlotPoint(PlotPointList& list, PlotPoint point) {
    list.push_back(point);
    BumpCounter(InstanceCounter::PlotPointsCreated);
}

void TrimPlotPoints(PlotPointList& list, int limit) {
    if (static_cast<int64_t>(list.size()) > limit && !list.empty()) {
        list.pop_front();
        BumpCounter(InstanceCounter::PlotPointsDeleted);
    }
}

void ClearPlotPoints(PlotPointList& list) {
    BumpCounter(InstanceCounter::PlotPointsDeleted, static_cast<int64_t>(list.size()));
    list.clear();
}

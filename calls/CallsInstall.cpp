#include "calls/CallsInstall.h"

#include "calls/DataConnectionList.h"
#include "calls/Endpoint.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "calls/SkinnyLayer.h"
#include "core/Statistics.h"

void InstallCallsSupport() {
    InstallSkinnyLayer();
    InstallConnectionListStatistics();
    SetStatisticsFigureSource(StatisticsFigure::ActiveVoipCalls, [] {
        return static_cast<int64_t>(ActiveConnectionList().GetCount());
    });
    SetStatisticsFigureSource(StatisticsFigure::ActiveSipCalls,
                              [] { return static_cast<int64_t>(SipCallList().GetCount()); });
    SetStatisticsFigureSource(StatisticsFigure::ActiveRegistrations,
                              [] { return static_cast<int64_t>(RegistrationTable().GetCount()); });
    // The endpoint list is the total of the endpoints known, and the dump names it twice.
    SetStatisticsFigureSource(StatisticsFigure::TotalEndpoints,
                              [] { return static_cast<int64_t>(EndpointList().GetCount()); });
    SetStatisticsFigureSource(StatisticsFigure::EndpointList,
                              [] { return static_cast<int64_t>(EndpointList().GetCount()); });
    SetStatisticsFigureSource(StatisticsFigure::EndpointEps,
                              [] { return static_cast<int64_t>(EndpointList().GetOrderCount()); });
    SetStatisticsFigureSource(StatisticsFigure::EndpointTts,
                              [] { return static_cast<int64_t>(EndpointList().GetTopCount()); });
}

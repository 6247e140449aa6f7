#include "sip/SipInstall.h"

#include "core/Statistics.h"
#include "sip/SipAnalyzer.h"
#include "sip/SipStreamLayer.h"

void InstallSipAnalysis() {
    InstallSipAnalyzer();
    InstallSipStreamLayer();
    // The messages the analyzer could not take whole are counted here and shown in the dump.
    SetStatisticsFigureSource(StatisticsFigure::SipMessagesMalformed, [] {
        return static_cast<int64_t>(SipStatistics().malformed.load());
    });
    SetStatisticsFigureSource(StatisticsFigure::SipParseErrors, [] {
        return static_cast<int64_t>(SipStatistics().parseErrors.load());
    });
    SetStatisticsFigureSource(StatisticsFigure::SipMessagesOversized, [] {
        return static_cast<int64_t>(SipStatistics().oversized.load());
    });
}

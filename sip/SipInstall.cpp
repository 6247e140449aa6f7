#include "sip/SipInstall.h"

#include "sip/SipAnalyzer.h"
#include "sip/SipStreamLayer.h"

void InstallSipAnalysis() {
    InstallSipAnalyzer();
    InstallSipStreamLayer();
}

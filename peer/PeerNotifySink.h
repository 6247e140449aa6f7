#pragma once

#include "calls/QualityRollup.h"

#include <cstddef>
#include <cstdint>

// The roll-up step that queues each finished call while call summaries are wanted. At most
// kMaxWaiting calls wait for the thread; a call past that is not published, and counted.
class CPeerNotifySink : public CCallRollupSink {
public:
    static constexpr size_t kMaxWaiting = 4096;
    void WriteReportRows(CVoIPCall& call) override;
    // The calls not published since start because too many waited.
    static int64_t GetDroppedCount();
};
void InstallPeerNotifySink();
void UninstallPeerNotifySink();

#pragma once

#include "calls/QualityRollup.h"

// What a finished call asks of its media: the figures its streams are scored by, where the
// scores go, and the release of the streams. The only sink of the roll-up that holds streams;
// the report, database and trace steps are other sinks'.
class CMediaRollupSink : public CCallRollupSink {
public:
    bool GetStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    bool PeekStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    void SetStreamScore(CVoIPCall& call, Stream stream, double score) override;
    // Stops the streams (once), ends their voice-quality streams and lowers the active stream
    // counts of the streams that were set up.
    void ReleaseMedia(CVoIPCall& call) override;
};

// Calls get their media channels, finished calls release them through the roll-up (its first
// sink), the statistics dump reads the rogue list. Uninstall puts the call model back on its
// own. Part of InstallMediaAnalysis (media/MediaInstall.h).
void InstallMediaSupport();
void UninstallMediaSupport();

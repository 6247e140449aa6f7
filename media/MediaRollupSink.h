#pragma once

#include "calls/QualityRollup.h"

// What a finished call asks of its media: the figures its streams are scored by, where the
// scores go, and the release of the streams. The report, database and trace steps of the
// roll-up are not the media's and do nothing here.
class CMediaRollupSink : public CCallRollupSink {
public:
    bool GetStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    bool PeekStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    void SetStreamScore(CVoIPCall& call, Stream stream, double score) override;
    // Stops the streams (once), ends their voice-quality streams and lowers the active stream
    // counts of the streams that were set up.
    void ReleaseMedia(CVoIPCall& call) override;
};

// Start-up: calls get their media channels, finished calls release them through the roll-up,
// the statistics dump reads the rogue list. Uninstall puts the call model back on its own.
void InstallMediaSupport();
void UninstallMediaSupport();

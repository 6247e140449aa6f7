#pragma once

#include "calls/QualityRollup.h"

// The roll-up's database step: it queues a finished call's rows for the database thread (when
// the database is enabled). The other steps are other sinks'.
class CDatabaseRollupSink : public CCallRollupSink {
public:
    void WriteToDatabase(CVoIPCall& call) override;
};

// Adds the database sink to the roll-up (once); Uninstall takes it out again. Part of
// InstallDatabase (peerxml/DatabaseInstall.h).
void InstallDatabaseRollup();
void UninstallDatabaseRollup();

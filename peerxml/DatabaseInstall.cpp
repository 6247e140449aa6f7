#include "peerxml/DatabaseInstall.h"

#include "peerxml/DatabaseRollupSink.h"

void InstallDatabase() {
    InstallDatabaseRollup();
}

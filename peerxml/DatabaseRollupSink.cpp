#include "peerxml/DatabaseRollupSink.h"

#include "peerxml/CallRows.h"

#include <memory>

namespace {

const std::shared_ptr<CCallRollupSink>& DatabaseSink() {
    static const std::shared_ptr<CCallRollupSink> sink = std::make_shared<CDatabaseRollupSink>();
    return sink;
}

} // namespace

void CDatabaseRollupSink::WriteToDatabase(CVoIPCall& call) {
    QueueCallRows(call);
}

void InstallDatabaseRollup() {
    AddCallRollupSink(DatabaseSink());
}

void UninstallDatabaseRollup() {
    RemoveCallRollupSink(DatabaseSink());
}

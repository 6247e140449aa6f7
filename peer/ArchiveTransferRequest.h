#pragma once

#include "core/Queue.h"

#include <memory>
#include <string>

class CPeerObject;

// One closed recording chunk to be packed into a ZIP archive and sent to one aggregator. The
// target is held weakly, with its id beside it: a peer that leaves the fabric before the transfer
// leaves a request that names it and reaches nothing.
struct CArchiveTransferRequest {
    CArchiveTransferRequest(const std::shared_ptr<CPeerObject>& target, std::string archiveName,
                            std::string remoteFileName, std::string memberFile);

    std::weak_ptr<CPeerObject> target;
    std::string targetId;
    std::string archiveName;
    // Stored under this name at the receiver; the archive name when empty.
    std::string remoteFileName;
    // The file the archive packs; may be empty.
    std::string memberFile;
};

// The closed chunks waiting for their transfer, in the order they were closed. The close
// sequence stops it.
class CCaptureTransferQueue : public CQueue<CArchiveTransferRequest> {
public:
    using CQueue::CQueue;
};
extern CCaptureTransferQueue g_CaptureTransferQueue;

// The archive name of chunk `chunk` of a recording whose archives are called `captureArchiveName`:
// every ".zip" in it replaced by ".NNNNN.zip", or that text appended when it holds none.
std::string ChunkArchiveName(const std::string& captureArchiveName, int chunk);

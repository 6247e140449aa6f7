#include "peer/ArchiveTransferRequest.h"

#include "peer/PeerObject.h"
#include "platform/StrFormat.h"

#include <utility>

CCaptureTransferQueue g_CaptureTransferQueue;

CArchiveTransferRequest::CArchiveTransferRequest(const std::shared_ptr<CPeerObject>& peer,
                                                 std::string archive, std::string remoteFile,
                                                 std::string member)
    : target(peer), targetId(peer ? peer->GetId() : std::string()), archiveName(std::move(archive)),
      remoteFileName(std::move(remoteFile)), memberFile(std::move(member)) {}

std::string ChunkArchiveName(const std::string& captureArchiveName, int chunk) {
    const std::string ending = StrFormat(".%05d.zip", chunk);
    constexpr std::string_view kZip = ".zip";
    if (captureArchiveName.find(kZip) == std::string::npos)
        return captureArchiveName + ending;
    std::string out;
    size_t from = 0;
    for (size_t at = captureArchiveName.find(kZip); at != std::string::npos;
         at = captureArchiveName.find(kZip, from)) {
        out.append(captureArchiveName, from, at - from);
        out += ending;
        from = at + kZip.size();
    }
    out.append(captureArchiveName, from, std::string::npos);
    return out;
}

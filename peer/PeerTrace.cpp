#include "peer/PeerTrace.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "peer/PeerObject.h"
#include "peerxml/PeerFabric.h"
#include "platform/StrFormat.h"
#include "platform/UserPrompt.h"

#include <sys/file.h>

#include <cstdio>
#include <mutex>

namespace {

const std::string kDashes = std::string(71, '-') + "\n";

std::mutex& TraceLock() {
    static std::mutex lock;
    return lock;
}

std::FILE*& TraceFile() {
    static std::FILE* file = nullptr; // guarded by TraceLock()
    return file;
}

// The text as a text-mode file stores it: every LF becomes CR LF.
std::string AsTextFile(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

bool OpenPeerTrace(const std::string& path) {
    if (!Configuration.GetTracePeerMessages())
        return false;
    std::lock_guard lock(TraceLock());
    if (TraceFile() != nullptr)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Other writers are kept out, as they would cut records in two.
    if (file != nullptr && flock(fileno(file), LOCK_EX | LOCK_NB) != 0) {
        std::fclose(file);
        file = nullptr;
    }
    if (file == nullptr) {
        LogError("OpenPeerTrace: cannot open '%s'.", path.c_str());
        UserPrompt::MessageBox("Error: Cannot Open Peer Trace File.", "Vantora", PromptButtons::Ok,
                               PromptIcon::Error);
        return false;
    }
    TraceFile() = file;
    return true;
}

int ClosePeerTrace() {
    std::lock_guard lock(TraceLock());
    if (TraceFile() == nullptr)
        return 0;
    std::fclose(TraceFile());
    TraceFile() = nullptr;
    return 1;
}

bool IsPeerTraceOpen() {
    std::lock_guard lock(TraceLock());
    return TraceFile() != nullptr;
}

void WritePeerTrace(const std::string& text, const std::string& localAddress, int localPort,
                    const std::string& remoteAddress, int remotePort, bool outgoing) {
    WritePeerTrace(text, localAddress, localPort, remoteAddress, remotePort, outgoing,
                   GetMillisecondsOfDay());
}

void WritePeerTrace(const std::string& text, const std::string& localAddress, int localPort,
                    const std::string& remoteAddress, int remotePort, bool outgoing,
                    uint32_t millisecondsOfDay) {
    if (DiskWritesStopped.load())
        return;
    char time[32];
    FormatMillisecondsOfDay(millisecondsOfDay, time, sizeof time, true);
    const std::string& fromAddress = outgoing ? localAddress : remoteAddress;
    const int fromPort = outgoing ? localPort : remotePort;
    const std::string& toAddress = outgoing ? remoteAddress : localAddress;
    const int toPort = outgoing ? remotePort : localPort;
    std::string record = kDashes;
    StrAppendFormat(record, "[%s] %s: from: %s:%d to: %s:%d\n", outgoing ? "OUT" : "IN", time,
                    fromAddress.c_str(), fromPort, toAddress.c_str(), toPort);
    record += RedactPasswords(text);
    record += kDashes;
    const std::string stored = AsTextFile(record);

    std::lock_guard lock(TraceLock());
    std::FILE* file = TraceFile();
    if (file == nullptr)
        return;
    std::fwrite(stored.data(), 1, stored.size(), file);
    std::fflush(file);
}

void WritePeerTraceForPeers(const std::string& text, const CPeerObject* local,
                            const CPeerObject* remote, bool outgoing) {
    if (text.empty() || remote == nullptr)
        return;
    const std::string localAddress = local != nullptr ? local->GetAddress() : std::string();
    const int localPort = local != nullptr ? local->GetPort() : 0;
    WritePeerTrace(text, localAddress, localPort, remote->GetContactAddress(),
                   remote->GetContactPort(), outgoing);
}

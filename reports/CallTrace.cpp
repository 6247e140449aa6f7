#include "reports/CallTrace.h"

#include "calls/VoIPCall.h"
#include "capture/ICMPLayer.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "capture/PacketText.h"
#include "capture/TCPLayer.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/LostOutputs.h"
#include "core/ProductInfo.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "h323/H323PrintSupport.h"
#include "h323/H323RowText.h"
#include "media/RTCPPacketText.h"
#include "media/RTPPacketText.h"
#include "platform/OutputFile.h"
#include "platform/StrFormat.h"
#include "reports/ReportManager.h"
#include "sip/SipAnalyzer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <span>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kStarLine =
    "*******************************************************************************\n";
constexpr const char* kBlankLine = "     \n";
// The work buffers of one row: a longer row is cut, and its texts are cut to what a buffer of
// this size holds with its terminator.
constexpr size_t kRowBufferSize = 65536;
constexpr int kEthernetHeaderLength = 14;
constexpr int kNameAttempts = 100;
constexpr std::chrono::milliseconds kReportAccessWait{5000};

// Whether the last trace file failed to be written: while the disk stays full every call's trace
// fails, and the first failure is logged for all of them (the others are counted).
std::atomic<bool> g_traceWritesFailing{false};

struct TraceKindInfo {
    int kind;
    const char* title;
    const char* extension;
};

constexpr TraceKindInfo kKinds[] = {{CALL_TRACE, "Call Trace", ".trc"},
                                    {ERROR_TRACE, "Error Trace", ".err"},
                                    {WATCH_TRACE, "Watch Trace", ".wch"}};

const TraceKindInfo* FindKind(int kind) {
    for (const TraceKindInfo& info : kKinds) {
        if (info.kind == kind)
            return &info;
    }
    return nullptr;
}

// The protocol word of the start and end lines; null for a call that gets no trace.
const char* ProtocolWord(const CVoIPCall& call) {
    switch (call.GetProtocol()) {
    case PROTOCOL_H323:
        return "H.323";
    case PROTOCOL_SIP:
        return "SIP";
    default:
        return nullptr;
    }
}

std::string FrameLine(const char* format, const char* protocol, const TraceKindInfo& kind) {
    const std::string version = StrFormat("Version %s", kProductVersion);
    return StrFormat(format, kProductName, version.c_str(), protocol, kind.title);
}

// The low 16 bits of a fine-grained counter: two traces begun in the same millisecond differ.
int CounterSuffix() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::nanoseconds>(ticks).count() &
                            0xFFFF);
}

bool HexDumpOn(int kind) {
    switch (kind) {
    case CALL_TRACE:
        return g_LocalReports.GetCallTraceHexDump();
    case ERROR_TRACE:
        return g_LocalReports.GetErrorTraceHexDump();
    default:
        return g_LocalReports.GetWatchTraceHexDump();
    }
}

void LogOpenFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        LogWarning("CVoIPCall:Open Call Trace - Cannot Open Trace File - Sharing Violation / "
                   "Access Denied.");
        break;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        LogWarning("CVoIPCall:Open Call Trace - Cannot Open Trace File - Bad Path.");
        break;
    case ENOMEM:
        LogWarning("CVoIPCall:Open Call Trace - Cannot Open Trace File - Memory Error.");
        break;
    default:
        LogWarning("CVoIPCall:Open Call Trace - Cannot Open Trace File - Unknown Error.");
        break;
    }
}

// Creates `prefix`, the counter suffix and `extension` as a new file. A name already taken is
// never overwritten: the next counter value is tried. Null with errno set when none could be
// made; `name` holds the last name tried.
FILE* CreateTraceFile(const std::string& prefix, const char* extension, std::string& name) {
    int counter = CounterSuffix();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, counter = (counter + 1) & 0xFFFF) {
        name = prefix + StrFormat(" %04d", counter) + extension;
        FILE* file = OpenOutputStream(name, O_WRONLY | O_CREAT | O_EXCL, OutputContent::Text);
        if (file == nullptr && errno == EEXIST)
            continue;
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

// What the packet detail header shows of the call.
PacketDetailCall DetailCallOf(const CVoIPCall& call) {
    PacketDetailCall detail;
    if (call.GetProtocol() == PROTOCOL_SIP) {
        detail.kind = PacketDetailCall::Kind::Sip;
        detail.callId = call.GetCallIdentifierText();
    } else if (const auto* h323 = dynamic_cast<const CH323Call*>(&call)) {
        FillH323DetailCall(*h323, detail);
    }
    return detail;
}

// The text of an H.323 message row. Its decoders share their print worlds with the ladder and
// the message list, so the row waits a bounded time for its turn and goes without text when it
// does not get one.
void FormatH323Row(const CVoIPCall& call, const CPacketRow& row, std::string& text) {
    std::unique_lock lock(ReportAccessMutex(), std::defer_lock);
    if (!lock.try_lock_for(kReportAccessWait)) {
        const char* type = LayerOf(row.packetType) == LAYER_RAS    ? "RAS"
                           : LayerOf(row.packetType) == LAYER_H225 ? "H225"
                                                                   : "H245";
        LogError("Call_Trace:%s_TYPE Couldn't acquire Report_Access Mutex.", type);
        return;
    }
    H323RowDetailText(&call, row, text, 1);
}

// The text of one row by its layer, with the bytes the hex dump covers.
void FormatRow(const CVoIPCall& call, const CPacketRow& row, const uint8_t*& bytes, int& length,
               std::string& text) {
    const PacketDetailCall detailCall = DetailCallOf(call);
    PacketDetailArgs detail;
    detail.call = &detailCall;
    detail.captureTime = &row.captureTime;
    detail.sourceAddress = row.SourceAddress();
    detail.destAddress = row.DestAddress();
    detail.sourcePort = row.sourcePort;
    detail.destPort = row.destPort;
    switch (LayerOf(row.packetType)) {
    case LAYER_IP:
        if (length > kEthernetHeaderLength) {
            bytes += kEthernetHeaderLength;
            length -= kEthernetHeaderLength;
            FormatIPDatagram(bytes, length, text, &detail);
        }
        break;
    case LAYER_TCP:
        FormatTCPDatagram(bytes, length, row.packetType, text, &detail);
        break;
    case LAYER_UDP:
        FormatUDPDatagram(bytes, length, text, &detail);
        break;
    case LAYER_TPKT:
        FormatTPKT(bytes, length, row.packetType, text, &detail);
        break;
    case LAYER_RAS:
    case LAYER_H225:
    case LAYER_H245:
        FormatH323Row(call, row, text);
        break;
    case LAYER_RTP:
        PrintRTPPacket(&detailCall, row.SourceAddress(), row.DestAddress(), row.sourcePort,
                       row.destPort, bytes, text, length, row.captureTime, 1);
        break;
    case LAYER_RTCP:
        PrintRTCPPacket(&detailCall, 1, bytes, length, row.captureTime, row.SourceAddress(),
                        row.DestAddress(), row.sourcePort, row.destPort, text);
        break;
    case LAYER_ICMP:
        FormatICMPDatagram(bytes, length, text, &detail);
        break;
    case LAYER_SIP:
        FormatSipTraceText(&call, row.SourceAddress(), row.DestAddress(), row.sourcePort,
                           row.destPort, reinterpret_cast<const char*>(bytes), length, text,
                           row.captureTime, 1);
        break;
    default:
        LogWarning("CVoIPCall:Call_Trace - Invalid Packet Type In Call Row, Ignoring.");
        break;
    }
}

// A text as its work buffer holds it: up to its first NUL, within the buffer.
void CutToBuffer(std::string& text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    if (text.size() >= kRowBufferSize)
        text.resize(kRowBufferSize - 1);
}

// `text` as a text-mode file holds it: each line ends in CR LF. A line that already ends in
// CR LF (a SIP message's) keeps its one CR.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// The entry separator and the trailer of a listed call trace.
const std::string kEntrySeparator = std::string(70, '*') + "\r\n";
const std::string kEndOfCall = "======== End Of Call " + std::string(33, '=') + "\r\n\r\n";

// One SIP or RTCP entry of a listed call trace; empty for a row of any other protocol.
std::string ListedEntry(const CPacketRow& row, const CClock_Time& baseTime) {
    const int layer = LayerOf(row.packetType);
    if (layer != LAYER_SIP && layer != LAYER_RTCP)
        return {};
    CClock_Time offset = row.captureTime;
    offset.Subtract(baseTime);
    std::string entry = StrFormat(
        "%s From: %s:%d To: %s:%d\r\n", row.captureTime.FormatDateTime().c_str(),
        row.SourceAddress().c_str(), row.sourcePort, row.DestAddress().c_str(), row.destPort);
    entry += "+" + offset.FormatDuration() + "\r\n\r\n";
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> read = row.bytes.Read(scratch);
    const int length = static_cast<int>(std::min(read.size(), kRowBufferSize - 1));
    if (layer == LAYER_SIP) {
        // The message as captured, up to its first zero byte.
        const auto* text = reinterpret_cast<const char*>(read.data());
        const auto end = std::find(text, text + length, '\0');
        entry.append(text, end);
    } else {
        std::string decoded;
        std::string hex;
        if (length > 0) {
            PrintRTCPPacket(nullptr, 0, read.data(), length, CClock_Time(), row.SourceAddress(),
                            row.DestAddress(), row.sourcePort, row.destPort, decoded);
            HexDump(read.data(), hex, length);
        }
        CutToBuffer(decoded);
        CutToBuffer(hex);
        entry += WithCrLf(decoded) + WithCrLf(hex);
    }
    return entry + kEntrySeparator;
}

} // namespace

bool IsCallTraceEnabled(int kind) {
    switch (kind) {
    case CALL_TRACE:
        return g_LocalReports.GetCallTrace();
    case ERROR_TRACE:
        return g_LocalReports.GetErrorTrace();
    case WATCH_TRACE:
        return g_LocalReports.GetWatchTrace();
    default:
        return false;
    }
}

CCallTrace::~CCallTrace() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

int CCallTrace::SaveCallTrace(int kind) {
    if (OpenCallTrace(kind) == 0)
        return 0;
    WriteCallTrace(kind);
    CloseCallTrace(kind);
    return 1;
}

int CCallTrace::OpenCallTrace(int kind) {
    m_file = nullptr;
    if (!MayCreateFile() || m_call.GetPacketRows().IsEmpty())
        return 0;
    const TraceKindInfo* info = FindKind(kind);
    const char* protocol = ProtocolWord(m_call);
    if (info == nullptr || protocol == nullptr)
        return 0;

    std::string stamp;
    m_call.ForEachRow([&stamp](const CPacketRow& row) {
        if (stamp.empty())
            stamp = row.captureTime.FormatCompact();
    });
    std::string prefix = Configuration.GetTraceFilesFolder();
    if (!prefix.empty() && prefix.back() != '/')
        prefix.push_back('/');
    // The party name comes from the wire: made safe, it cannot name another folder.
    prefix += CDataConnection::SafePartyName(m_call.GetSourceName()) + stamp;
    std::string name;
    FILE* file = CreateTraceFile(prefix, info->extension, name);
    m_call.SetTraceFileName(name);
    if (file == nullptr) {
        LogOpenFailure(errno);
        CountLostOutput(LostOutput::TraceFiles);
        return 0;
    }
    m_file = file;
    m_writeError = 0;
    Put(kStarLine);
    Put(kBlankLine);
    Put(FrameLine("            %s %s - Start %s %s\n", protocol, *info));
    Put(kBlankLine);
    Put(kStarLine);
    return 1;
}

int CCallTrace::WriteCallTrace(int kind) {
    if (DiskWritesStopped.load())
        return 0;
    if (m_file == nullptr) {
        LogWarning("CVoIPCall:Write Call Trace - Trace File NULL.");
        return 0;
    }
    if (FindKind(kind) == nullptr)
        return 0;
    const bool hexDump = HexDumpOn(kind);
    const uint32_t filters = static_cast<uint32_t>(Configuration.GetPacketFilters());
    m_call.ForEachRow([&](const CPacketRow& row) {
        if (!HasAllFlags(filters, static_cast<uint32_t>(GetProtocolBit(row.packetType))))
            return;
        WriteRow(row, hexDump);
    });
    return 1;
}

void CCallTrace::WriteRow(const CPacketRow& row, bool hexDump) {
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> read = row.bytes.Read(scratch);
    const uint8_t* bytes = read.data();
    int length = static_cast<int>(std::min(read.size(), kRowBufferSize));
    std::string text;
    if (bytes != nullptr && length > 0)
        FormatRow(m_call, row, bytes, length, text);
    CutToBuffer(text);
    Put(text);
    if (hexDump) {
        std::string hex;
        HexDump(bytes, hex, length);
        CutToBuffer(hex);
        Put(kBlankLine);
        Put(hex);
    }
    Put(kStarLine);
    Put(kBlankLine);
    Put(kStarLine);
}

int CCallTrace::CloseCallTrace(int kind) {
    if (m_file == nullptr)
        return 0;
    const TraceKindInfo* info = FindKind(kind);
    const char* protocol = ProtocolWord(m_call);
    const bool ends = info != nullptr && protocol != nullptr;
    if (ends) {
        Put(FrameLine("            %s %s - End %s %s\n", protocol, *info));
        Put(kBlankLine);
        Put(kStarLine);
    }
    if (std::fclose(m_file) != 0 && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
    m_file = nullptr;
    if (m_writeError == 0) {
        g_traceWritesFailing.store(false, std::memory_order_relaxed);
        return ends ? 1 : 0;
    }
    // A cut trace would pass for the whole call: it goes, and the call names no trace file.
    const std::string name = m_call.GetTraceFileName();
    ::unlink(name.c_str());
    m_call.SetTraceFileName(std::string());
    CountLostOutput(LostOutput::TraceFiles);
    if (!g_traceWritesFailing.exchange(true, std::memory_order_relaxed))
        LogWarning("CVoIPCall:Close Call Trace - Cannot Write Trace File '%s', Code = %d",
                   name.c_str(), m_writeError);
    return ends ? 1 : 0;
}

void CCallTrace::Put(const std::string& text) {
    const std::string out = WithCrLf(text);
    if (std::fwrite(out.data(), 1, out.size(), m_file) != out.size() && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
}

bool ExportListedCallTrace(const std::string& path, std::span<const CPacketRow> rows) {
    FILE* file = OpenOutputStream(path, O_WRONLY | O_CREAT | O_TRUNC, OutputContent::Text);
    if (file == nullptr) {
        LogWarning("Call Trace Export - Cannot Create '%s', Code = %d", path.c_str(), errno);
        return false;
    }
    bool written = true;
    auto write = [&](const std::string& text) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && written;
    };
    CClock_Time baseTime;
    for (const CPacketRow& row : rows) {
        // The first row listed, whatever its protocol, is the time the offsets count from.
        if (baseTime.GetTime() == 0)
            baseTime = row.captureTime;
        const std::string entry = ListedEntry(row, baseTime);
        if (entry.empty())
            continue;
        write(entry);
        written = std::fflush(file) == 0 && written;
    }
    write(kEndOfCall);
    written = std::fclose(file) == 0 && written;
    if (!written) {
        LogWarning("Call Trace Export - Cannot Write '%s', Code = %d", path.c_str(), errno);
        // A cut export would pass for the whole list.
        ::unlink(path.c_str());
    }
    return written;
}

#include "ui/model/ProtocolMessageList.h"

#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "capture/LayerCodes.h"
#include "capture/PacketText.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "platform/StrFormat.h"
#include "reports/CallTrace.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "ui/model/PacketDecodeText.h"

#include <algorithm>

namespace {

constexpr CProtocolMessageList::Column kSipColumns[] = {
    {"Offset", false, 95},  {"Source IP", false, 96}, {"Port", true, 45},   {"Protocol", false, 55},
    {"Method", false, 75},  {"Type", false, 75},      {"Code", false, 45},  {"Text", false, 120},
    {"Dest IP", false, 96}, {"Port", true, 45},       {"Adapter", true, 75}};

constexpr CProtocolMessageList::Column kMessageColumns[] = {
    {"Offset", false, 95},   {"Source IP", false, 96}, {"Port", true, 45}, {"Protocol", false, 55},
    {"Message", false, 164}, {"Dest IP", false, 96},   {"Port", true, 45}, {"Adapter", true, 75}};

// A SIP text is parsed from a buffer of 16 KiB with its terminator; a packet is decoded from
// one of 64 KiB.
constexpr size_t kSipParseBytes = 16383;
constexpr int kResponseKind = 2;

const std::string kNoText;

CProtocolMessageList::ColumnSet ColumnSetOf(const CVoIPCall* call,
                                            CProtocolMessageList::ColumnSet current) {
    if (dynamic_cast<const CSipCall*>(call) != nullptr)
        return CProtocolMessageList::ColumnSet::Sip;
    if (dynamic_cast<const CH323Call*>(call) != nullptr ||
        dynamic_cast<const CSkinnyCall*>(call) != nullptr)
        return CProtocolMessageList::ColumnSet::Message;
    return current;
}

// The SIP columns 4 to 7 (method, type, code, text) of a SIP packet; empty when the parser
// finds no method it knows in the CSeq line.
void FillSipColumns(const CPacketRow& packet, std::array<std::string, 11>& texts) {
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> bytes = packet.bytes.Read(scratch);
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    const auto* end = begin + std::min(bytes.size(), kSipParseBytes);
    const std::string_view text(begin, static_cast<size_t>(std::find(begin, end, '\0') - begin));
    CSipMessageParser parser;
    const std::unique_ptr<CSipMessage> message =
        parser.ParseBuffer(text, CSipMessageParser::kDefaultLevel);
    if (!message)
        return;
    texts[4] = message->GetMethodName();
    texts[5] = message->GetTypeName();
    if (message->IsKind(kResponseKind)) {
        texts[6] = StrFormat("%d", message->GetResponseCode());
        const char* reason = message->GetResponseText();
        texts[7] = reason != nullptr ? reason : "";
    }
}

// The text of an H.323 message. Its decoders print through files shared with the ladder and
// the call traces, so the list waits a bounded time for its turn and goes without text when it
// does not get one.
} // namespace

std::span<const CProtocolMessageList::Column> CProtocolMessageList::Columns(ColumnSet set) {
    if (set == ColumnSet::Sip)
        return kSipColumns;
    return kMessageColumns;
}

bool CProtocolMessageList::IsPacketShown(int code, int filters) {
    const auto bit = static_cast<uint32_t>(GetProtocolBit(code));
    return HasAllFlags(static_cast<uint32_t>(filters), bit) != 0;
}

std::string CProtocolMessageList::AdapterText(int adapter) {
    switch (adapter) {
    case CPacketRow::kReplayAdapter:
        return "Replay";
    case CPacketRow::kImportAdapter:
        return "Import";
    default:
        return StrFormat("%d", adapter);
    }
}

void CProtocolMessageList::SetCall(std::shared_ptr<CVoIPCall> call) {
    if (call == m_call) {
        Fill();
        return;
    }
    m_columnSet = ColumnSetOf(call.get(), m_columnSet);
    m_call = std::move(call);
    Refill();
}

void CProtocolMessageList::OnCallRemoved(const CVoIPCall* call) {
    if (call == nullptr || call != m_call.get())
        return;
    m_call.reset();
    m_rows.clear();
    m_consumed = 0;
}

int CProtocolMessageList::Fill() {
    std::vector<Row> rows = CollectNewRows();
    const int added = static_cast<int>(rows.size());
    Append(std::move(rows));
    return added;
}

std::vector<CProtocolMessageList::Row> CProtocolMessageList::CollectNewRows() {
    return Collect(OffsetKind::TimeOfDay);
}

void CProtocolMessageList::Append(std::vector<Row>&& rows) {
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
}

void CProtocolMessageList::Refill() {
    m_rows.clear();
    m_consumed = 0;
    if (!m_call)
        return;
    m_rows = Collect(OffsetKind::SinceFirstPacket);
}

std::vector<CProtocolMessageList::Row> CProtocolMessageList::Collect(OffsetKind offsetKind) {
    std::vector<Row> rows;
    if (!m_call)
        return rows;
    const int filters = Configuration.GetPacketFilters();
    const CVoIPCall& call = *m_call;
    uint64_t index = 0;
    uint64_t dropped = 0;
    uint64_t consumed = m_consumed;
    call.ForEachRow([&](const CPacketRow& packet) {
        // Read while the rows cannot change: the rows a long call drops lie after its head.
        if (index == 0)
            dropped = call.GetDroppedRowCount();
        const uint64_t ordinal = index < CDataConnection::kHeadRows ? index : index + dropped;
        ++index;
        if (ordinal < m_consumed)
            return;
        consumed = ordinal + 1;
        if (IsPacketShown(packet.packetType, filters))
            rows.push_back(MakeRow(packet, offsetKind));
    });
    m_consumed = std::max(m_consumed, consumed);
    return rows;
}

CProtocolMessageList::Row CProtocolMessageList::MakeRow(const CPacketRow& packet,
                                                        OffsetKind offsetKind) const {
    Row row{packet, {}};
    auto& texts = row.texts;
    if (offsetKind == OffsetKind::TimeOfDay) {
        texts[0] = packet.captureTime.FormatTimeOfDay();
    } else {
        CClock_Time offset = packet.captureTime;
        offset.Subtract(m_call->GetFirstPacketTime());
        texts[0] = offset.FormatDuration();
    }
    std::string layerName;
    std::string itemName;
    LoadLayerStrings(packet.packetType, layerName, itemName);
    texts[1] = packet.SourceAddress();
    texts[2] = StrFormat("%d", packet.sourcePort);
    if (m_columnSet == ColumnSet::Sip) {
        texts[3] = layerName;
        if (packet.packetType == LAYER_SIP)
            FillSipColumns(packet, texts);
        texts[8] = packet.DestAddress();
        texts[9] = StrFormat("%d", packet.destPort);
        texts[10] = AdapterText(packet.adapterNumber);
        return row;
    }
    // A Skinny call's rows, as Refill builds them, name their message by the row's own
    // description.
    if (offsetKind == OffsetKind::SinceFirstPacket &&
        dynamic_cast<const CSkinnyCall*>(m_call.get()) != nullptr) {
        texts[4] = packet.description.str();
    } else {
        texts[3] = layerName;
        texts[4] = itemName;
    }
    texts[5] = packet.DestAddress();
    texts[6] = StrFormat("%d", packet.destPort);
    texts[7] = AdapterText(packet.adapterNumber);
    return row;
}

const std::string& CProtocolMessageList::GetText(int row, int column) const {
    if (row < 0 || row >= GetRowCount() || column < 0 ||
        column >= static_cast<int>(Columns(m_columnSet).size()))
        return kNoText;
    return m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)];
}

const CPacketRow* CProtocolMessageList::GetPacket(int row) const {
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return &m_rows[static_cast<size_t>(row)].packet;
}

int CProtocolMessageList::Find(int column, const std::string& text) const {
    for (int row = 0; row < GetRowCount(); ++row) {
        const std::string& cell = GetText(row, column);
        if (column == 0 ? cell == text : cell.find(text) != std::string::npos)
            return row;
    }
    return -1;
}

ProtocolPacketTexts CProtocolMessageList::PacketTexts(int row) const {
    const CPacketRow* packet = GetPacket(row);
    if (packet == nullptr)
        return {};
    return PacketTexts(*packet);
}

ProtocolPacketTexts CProtocolMessageList::PacketTexts(const CPacketRow& packet) {
    PacketDecode decode = DecodePacketRow(nullptr, packet, "ProtocolListCtrl");
    return ProtocolPacketTexts{decode.kind, std::move(decode.text), std::move(decode.hexDump)};
}

bool CProtocolMessageList::ExportCallTrace(const std::string& path) const {
    std::vector<CPacketRow> packets;
    packets.reserve(m_rows.size());
    for (const Row& row : m_rows)
        packets.push_back(row.packet);
    return ExportListedCallTrace(path, packets);
}

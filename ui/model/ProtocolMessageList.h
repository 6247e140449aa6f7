#pragma once

#include "capture/PacketRows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CVoIPCall;

// What showing one packet puts in the detail panes: its text (decoded, or the message itself
// for SIP and Skinny) and its hex dump.
struct ProtocolPacketTexts {
    // UM_SHOW_DECODE_TEXT's 1325 (decoded text) or 1327 (message text).
    int messageId = 0;
    std::string text;
    std::string hexDump;
};

// The decoded-message list of one call or registration ("Call Trace"): one row per shown
// packet, in capture order, with its time, addresses, ports, protocol and message (for a SIP
// call the parsed method, message type, status code and reason phrase). The list never owns
// or changes the call; it holds a share of it, so a call that leaves the analyzer's lists while
// shown stays readable until the view hands over another. Rows are texts made once, when the
// row is added; a refresh only appends the packets that came since.
class CProtocolMessageList {
public:
    enum class ColumnSet { Message, Sip };
    struct Column {
        const char* caption;
        bool rightAligned;
        int width;
    };
    // The "Protocol" column of both sets, whose header opens the protocol filters.
    static constexpr int kProtocolColumn = 3;
    static constexpr int kSipColumnCount = 11;

    // One list row: its packet and the text of every column of its set.
    struct Row {
        CPacketRow packet;
        std::array<std::string, kSipColumnCount> texts;
    };

    static std::span<const Column> Columns(ColumnSet set);
    // Whether the option "Packet Filters" lets the packet of this code be shown: its protocol
    // bit is set in the mask, or its layer has no bit.
    static bool IsPacketShown(int code, int filters);
    // The "Adapter" text of a packet's adapter number.
    static std::string AdapterText(int adapter);

    ColumnSet GetColumnSet() const { return m_columnSet; }
    const std::shared_ptr<CVoIPCall>& GetCall() const { return m_call; }

    // Shows the call (null empties the list): the call already shown only gets its new
    // packets; another switches the column set by the call's kind and rebuilds every row.
    void SetCall(std::shared_ptr<CVoIPCall> call);
    // Empties the list when `call` is the one shown.
    void OnCallRemoved(const CVoIPCall* call);
    // Appends the rows of the packets the call received since the last Fill or Refill; the
    // number of rows appended. Collect and Append are its two halves, for a view that
    // announces the rows before they are added.
    int Fill();
    std::vector<Row> CollectNewRows();
    void Append(std::vector<Row>&& rows);
    // Rebuilds every row (a new call, a new filter mask).
    void Refill();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The column's text of a row ("" outside the list or the set).
    const std::string& GetText(int row, int column) const;
    const CPacketRow* GetPacket(int row) const;

    // The header search: for column 0 the first row whose whole text equals `text`, for any
    // other the first row whose text there contains it (case-sensitive); -1 when none does.
    int Find(int column, const std::string& text) const;

    // The texts that showing the row's packet puts in the panes.
    ProtocolPacketTexts PacketTexts(int row) const;
    static ProtocolPacketTexts PacketTexts(const CPacketRow& packet);

    // Writes the listed SIP and RTCP packets as a call trace file; false when the file cannot
    // be written.
    bool ExportCallTrace(const std::string& path) const;

private:
    // Offsets of rows added by Refill count from the call's first packet; Fill's show the time
    // of day.
    enum class OffsetKind { SinceFirstPacket, TimeOfDay };
    std::vector<Row> Collect(OffsetKind offsetKind);
    Row MakeRow(const CPacketRow& packet, OffsetKind offsetKind) const;

    std::shared_ptr<CVoIPCall> m_call;
    ColumnSet m_columnSet = ColumnSet::Message;
    // The packets of the call taken into account so far, listed or not, counted over every
    // packet the call ever kept (a long call drops rows from its middle).
    uint64_t m_consumed = 0;
    std::vector<Row> m_rows;
};

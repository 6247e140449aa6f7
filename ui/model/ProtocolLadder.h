#pragma once

#include "capture/PacketRows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVoIPCall;

// A rectangle of the ladder in pixels; the right and bottom edges lie outside it.
struct LadderRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const LadderRect&, const LadderRect&) = default;
};

// The size of the ladder's window and where it is scrolled to.
struct LadderViewport {
    int width = 0;
    int height = 0;
    int scroll = 0;
    // The room the vertical scroll bar takes at the right edge.
    int scrollBarWidth = 16;
};

// One arrow as it is drawn, in window coordinates.
struct LadderArrow {
    size_t row = 0; // its place among the ladder's rows
    LadderRect rect;
    int startX = 0;
    int startY = 0;
    int endX = 0;
    int endY = 0;
    std::string time;  // capture time of day, at the row's top-left corner
    std::string label; // cut to 40 characters
    LadderRect labelRect;
    bool selected = false;
};

// What one paint draws: the column captions and bars, and the arrows in the visible band only.
struct LadderPicture {
    struct Caption {
        LadderRect rect;
        std::string text;
    };
    std::vector<Caption> captions;
    std::vector<LadderRect> bars;
    std::vector<LadderArrow> arrows;
};

// The ladder (sequence) diagram of one call or registration: one column per IP address that
// takes part, one slot per shown packet in capture order, each an arrow from the sender's
// column to the receiver's labelled with the description its analyzer gave the packet. Rows
// are laid out once and kept; a refresh appends only the packets that came since, and a paint
// walks only the rows inside the visible band, so a call of thousands of messages scrolls as
// lightly as a short one.
//
// The ladder holds the call by a weak handle and keeps its own copy of every row it shows: a
// call that ends, or goes from every list, while shown leaves the ladder as it last was.
class CProtocolLadder {
public:
    // The caption band; no arrow is drawn above it.
    static constexpr int kRowsTop = 30;
    static constexpr int kSlotLeft = 5;
    static constexpr int kLabelLength = 40;
    static constexpr int kLineStep = 25;
    static constexpr int kPageStep = 200;

    struct Row {
        int slot = 0;
        int sender = 0;   // column index
        int receiver = 0; // column index
        CPacketRow packet;
    };

    // The call shown (null empties the ladder). Showing the call already shown keeps its
    // columns, adds columns for new addresses and lays out every row again (the selection is
    // lost); another call starts afresh.
    void SetCall(const std::shared_ptr<CVoIPCall>& call);
    // Lays out the packets the call received since the last layout; true when rows were added
    // (or laid out again: a long call lets go of rows from its middle, and then its rows are
    // taken again from the first). Nothing without a call or once it is gone.
    bool AddNewRows();
    void Reset();

    // The protocol bit mask ("Packet Filters") the next layout applies.
    void SetPacketFilters(uint32_t filters) { m_filters = filters; }
    // Shown when the mask holds the packet's protocol bit; a code without a bit always is.
    static bool IsPacketShown(uint32_t filters, int packetCode);

    bool HasCall() const { return m_shown; }
    std::shared_ptr<CVoIPCall> GetCall() const { return m_call.lock(); }
    const std::vector<std::string>& Columns() const { return m_columns; }
    const std::vector<Row>& Rows() const { return m_rows; }
    size_t GetConsumedCount() const { return m_consumed; }
    // The bottom of the next free slot in document coordinates (0 when no packet is shown).
    int GetRowsBottom() const { return m_rowsBottom; }

    // Slot geometry: the first slot spans 30 to 50, each next one starts 2 below the one before
    // and is 18 high.
    static int SlotTop(int slot) { return slot == 0 ? kRowsTop : 52 + 20 * (slot - 1); }
    static int SlotBottom(int slot) { return slot == 0 ? 50 : SlotTop(slot) + 18; }

    // The scroll range's top for the window (0..max).
    int ScrollMax(const LadderViewport& viewport) const;
    // The position after a scroll command, as the scroll bar's codes name them.
    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Track };
    int Scroll(ScrollCode code, const LadderViewport& viewport) const;

    LadderPicture Layout(const LadderViewport& viewport) const;
    // The row under a point of the window (document coordinates are found by adding the scroll
    // position), or -1.
    int HitTest(const LadderViewport& viewport, int x, int y) const;

    void Select(int row) { m_selected = row; }
    int GetSelected() const { return m_selected; }

    // A label as an arrow shows it: over 40 characters it is cut to 40, the last three dots.
    static std::string CutLabel(const std::string& label);

private:
    void BuildColumns(const std::vector<CPacketRow>& packets);
    void RebuildRows(const std::vector<CPacketRow>& packets);
    void LayOut(const CPacketRow& packet);
    int FindColumn(const std::string& address, int other) const;
    // The call's rows now, with the count of rows it let go of.
    bool ReadCall(std::vector<CPacketRow>& packets, uint64_t& dropped) const;

    std::weak_ptr<CVoIPCall> m_call;
    bool m_shown = false;
    uint32_t m_filters = 1496;
    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
    int m_selected = -1;
    int m_nextSlot = 0;
    int m_rowsBottom = 0;
    size_t m_consumed = 0;
    uint64_t m_dropped = 0;
};

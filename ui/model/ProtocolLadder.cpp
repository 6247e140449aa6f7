#include "ui/model/ProtocolLadder.h"

#include "calls/VoIPCall.h"
#include "capture/LayerCodes.h"
#include "core/TextHelpers.h"

#include <algorithm>

namespace {

// The drawing area: the window less a 2-pixel frame and the scroll bar.
struct Area {
    int left;
    int top;
    int right;
    int bottom;
};

Area AreaOf(const LadderViewport& viewport) {
    return Area{2, 2, viewport.width - 2 - viewport.scrollBarWidth, viewport.height - 2};
}

// The column pitch: the area's width shared by the columns and the time band at the left.
int Pitch(const Area& area, size_t columns) {
    return (area.right - area.left) / static_cast<int>(columns + 1);
}

int ColumnCentre(int pitch, int column) {
    return pitch * (column + 1) + pitch / 2;
}

} // namespace

bool CProtocolLadder::IsPacketShown(uint32_t filters, int packetCode) {
    const auto bit = static_cast<uint32_t>(GetProtocolBit(packetCode));
    return HasAllFlags(filters, bit);
}

void CProtocolLadder::Reset() {
    m_columns.clear();
    m_rows.clear();
    m_selected = -1;
    m_nextSlot = 0;
    m_rowsBottom = 0;
    m_consumed = 0;
    m_dropped = 0;
}

bool CProtocolLadder::ReadCall(std::vector<CPacketRow>& packets, uint64_t& dropped) const {
    const std::shared_ptr<CVoIPCall> call = m_call.lock();
    if (!call)
        return false;
    packets.clear();
    packets.reserve(call->GetPacketRows().GetCount());
    // The count of rows let go of is read with the rows, under the same lock.
    dropped = call->GetDroppedRowCount();
    call->ForEachRow([&](const CPacketRow& row) {
        if (packets.empty())
            dropped = call->GetDroppedRowCount();
        packets.push_back(row);
    });
    return true;
}

void CProtocolLadder::SetCall(const std::shared_ptr<CVoIPCall>& call) {
    const std::shared_ptr<CVoIPCall> shown = m_call.lock();
    if (!call || (m_shown && shown != call))
        Reset();
    m_call = call;
    m_shown = call != nullptr;
    if (!call)
        return;
    std::vector<CPacketRow> packets;
    uint64_t dropped = 0;
    ReadCall(packets, dropped);
    // The call's own two ends come first, so that the caller stands at the left.
    for (const std::string* address : {&call->GetSourceAddress(), &call->GetDestAddress()})
        if (!address->empty() &&
            std::find(m_columns.begin(), m_columns.end(), *address) == m_columns.end())
            m_columns.push_back(*address);
    BuildColumns(packets);
    m_dropped = dropped;
    RebuildRows(packets);
}

void CProtocolLadder::BuildColumns(const std::vector<CPacketRow>& packets) {
    for (const CPacketRow& packet : packets)
        for (const std::string* address : {&packet.SourceAddress(), &packet.DestAddress()})
            if (!address->empty() &&
                std::find(m_columns.begin(), m_columns.end(), *address) == m_columns.end())
                m_columns.push_back(*address);
}

void CProtocolLadder::RebuildRows(const std::vector<CPacketRow>& packets) {
    m_rows.clear();
    m_selected = -1;
    m_nextSlot = 0;
    m_rowsBottom = 0;
    m_consumed = 0;
    for (const CPacketRow& packet : packets)
        LayOut(packet);
}

int CProtocolLadder::FindColumn(const std::string& address, int other) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (static_cast<int>(i) != other && m_columns[i] == address)
            return static_cast<int>(i);
    return -1;
}

void CProtocolLadder::LayOut(const CPacketRow& packet) {
    ++m_consumed;
    if (!IsPacketShown(m_filters, packet.packetType))
        return;
    const int sender = FindColumn(packet.SourceAddress(), -1);
    // A packet to its own address has no receiver: its slot stays an empty band.
    const int receiver = sender < 0 ? -1 : FindColumn(packet.DestAddress(), sender);
    if (sender >= 0 && receiver >= 0)
        m_rows.push_back(Row{m_nextSlot, sender, receiver, packet});
    ++m_nextSlot;
    m_rowsBottom = SlotBottom(m_nextSlot);
}

bool CProtocolLadder::AddNewRows() {
    if (!m_shown)
        return false;
    std::vector<CPacketRow> packets;
    uint64_t dropped = 0;
    if (!ReadCall(packets, dropped))
        return false;
    if (dropped != m_dropped) {
        // Rows went from the middle of the call: the places counted so far name others now.
        m_dropped = dropped;
        RebuildRows(packets);
        return true;
    }
    if (packets.size() <= m_consumed)
        return false;
    const size_t before = m_rows.size();
    // The next slot lies under the last arrow; bands of arrowless packets after it are reused.
    m_nextSlot = m_rows.empty() ? 0 : m_rows.back().slot + 1;
    for (size_t i = m_consumed; i < packets.size(); ++i)
        LayOut(packets[i]);
    return m_rows.size() != before;
}

int CProtocolLadder::ScrollMax(const LadderViewport& viewport) const {
    const Area area = AreaOf(viewport);
    return std::max(0, m_rowsBottom - (area.bottom - area.top) + kRowsTop);
}

int CProtocolLadder::Scroll(ScrollCode code, const LadderViewport& viewport) const {
    const int max = ScrollMax(viewport);
    const int position = std::clamp(viewport.scroll, 0, max);
    switch (code) {
    case ScrollCode::LineUp:
        return std::max(0, position - kLineStep);
    case ScrollCode::LineDown:
        return std::min(max, position + kLineStep);
    case ScrollCode::PageUp:
        return std::max(0, position - kPageStep);
    case ScrollCode::PageDown:
        return std::min(max, position + kPageStep);
    case ScrollCode::Top:
        return 0;
    case ScrollCode::Bottom:
        return max;
    case ScrollCode::Track:
        break;
    }
    return position;
}

std::string CProtocolLadder::CutLabel(const std::string& label) {
    if (label.size() <= static_cast<size_t>(kLabelLength))
        return label;
    std::string cut = label.substr(0, kLabelLength);
    cut.replace(kLabelLength - 3, 3, "...");
    return cut;
}

LadderPicture CProtocolLadder::Layout(const LadderViewport& viewport) const {
    LadderPicture picture;
    const Area area = AreaOf(viewport);
    if (m_columns.empty())
        return picture;
    const int pitch = Pitch(area, m_columns.size());
    const int barBottom = std::min(m_rowsBottom, area.bottom) - 2;
    for (size_t j = 0; j < m_columns.size(); ++j) {
        const int left = pitch * static_cast<int>(j + 1);
        picture.captions.push_back({LadderRect{left, 5, left + pitch, 25}, m_columns[j]});
        if (!m_rows.empty()) {
            const int barLeft = left + pitch / 2 - 5;
            picture.bars.push_back(LadderRect{barLeft, kRowsTop, barLeft + 10, barBottom});
        }
    }
    // Only the rows whose slot lies in the visible band: the first slot whose top, in window
    // coordinates, is below the caption band, up to the last whose bottom fits the area.
    const int firstTop = viewport.scroll + kRowsTop;
    const auto first =
        std::lower_bound(m_rows.begin(), m_rows.end(), firstTop,
                         [](const Row& row, int top) { return SlotTop(row.slot) < top; });
    const int rowRight = area.right - viewport.scrollBarWidth;
    for (auto it = first; it != m_rows.end(); ++it) {
        const int top = SlotTop(it->slot) - viewport.scroll;
        const int bottom = SlotBottom(it->slot) - viewport.scroll;
        if (bottom > area.bottom)
            break;
        LadderArrow arrow;
        arrow.row = static_cast<size_t>(it - m_rows.begin());
        arrow.rect = LadderRect{kSlotLeft, top, rowRight, bottom};
        arrow.startX = ColumnCentre(pitch, it->sender);
        arrow.endX = ColumnCentre(pitch, it->receiver);
        arrow.startY = arrow.endY = (top + bottom) / 2;
        arrow.time = it->packet.captureTime.FormatTimeOfDay();
        arrow.label = CutLabel(it->packet.description.str());
        const int leftEnd = std::min(arrow.startX, arrow.endX);
        const int rightEnd = std::max(arrow.startX, arrow.endX);
        arrow.labelRect =
            LadderRect{leftEnd + 25, arrow.startY - 10, rightEnd - 25, arrow.startY + 10};
        arrow.selected = static_cast<int>(arrow.row) == m_selected;
        picture.arrows.push_back(std::move(arrow));
    }
    return picture;
}

int CProtocolLadder::HitTest(const LadderViewport& viewport, int x, int y) const {
    const Area area = AreaOf(viewport);
    const int rowRight = area.right - viewport.scrollBarWidth;
    const int documentY = y + viewport.scroll;
    // The first row whose slot does not end above the point.
    const auto found =
        std::lower_bound(m_rows.begin(), m_rows.end(), documentY,
                         [](const Row& row, int at) { return SlotBottom(row.slot) <= at; });
    if (found == m_rows.end())
        return -1;
    const LadderRect rect{kSlotLeft, SlotTop(found->slot), rowRight, SlotBottom(found->slot)};
    return rect.Contains(x, documentY) ? static_cast<int>(found - m_rows.begin()) : -1;
}

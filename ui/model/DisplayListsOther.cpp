// Alerts, alarms, endpoints and rogue streams: objects that one list shows and nothing else
// shares with the view's connection lists.
#include "ui/model/DisplayLists.h"

#include "calls/Endpoint.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "media/AlertAlarm.h"
#include "media/CodecNames.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "media/TrapQueue.h"
#include "platform/StrFormat.h"
#include "ui/model/DisplayListIds.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainLists.h"
#include "ui/model/RowTexts.h"
#include "ui/model/RowWriters.h"

namespace {

std::string AddressText(const std::string& address, int port) {
    return port != 0 ? StrFormat("%s:%d", address.c_str(), port) : address;
}

std::string TwoDecimals(double value) {
    std::string text;
    FormatDecimalThousandsString(value, 2, text);
    return text;
}

} // namespace

int CDisplayLists::AddAlert(const std::shared_ptr<CAlertAlarm>& record) {
    return AddAlertAlarm(record, kAlertList, false);
}

int CDisplayLists::AddAlarm(const std::shared_ptr<CAlertAlarm>& record) {
    return AddAlertAlarm(record, kAlarmList, true);
}

int CDisplayLists::AddAlertAlarm(const std::shared_ptr<CAlertAlarm>& record, int listId,
                                 bool alarm) {
    if (!record)
        return 0;
    CListRows& rows = List(listId).Rows();
    // The same record posted twice is listed, and sent, once.
    if (rows.FindRow(record.get()) >= 0)
        return 0;
    const int row = rows.InsertRow(0, RowObject::Of(record), record->GetTime().FormatTimeOfDay());
    rows.SetText(row, 1, record->GetText());
    if (record->GetThreshold() != 0) {
        rows.SetText(row, 2, TwoDecimals(record->GetThreshold()));
        rows.SetText(row, 3, TwoDecimals(record->GetValue()));
        rows.SetText(row, 4, StrFormat("%d ms", static_cast<int>(record->GetDuration())));
    }
    rows.SetText(row, 5, alarm ? record->GetSourceName() : record->GetSourceID());
    if (!record->GetSourceAddress().empty())
        rows.SetText(row, 6, AddressText(record->GetSourceAddress(), record->GetSourcePort()));
    if (!record->GetDestAddress().empty())
        rows.SetText(row, 7, AddressText(record->GetDestAddress(), record->GetDestPort()));
    rows.SetText(row, 8, record->GetCallID());
    // The record's report row was written before the view got it, as without a window. The
    // trap goes once, from here, when the view lists the record (a replay sends none).
    if (m_queueTraps)
        QueueAlertAlarmTrap(*record);
    return 1;
}

int CDisplayLists::DeleteAlert(const std::shared_ptr<CAlertAlarm>& record) {
    return DeleteAlertAlarm(record, kAlertList, false);
}

int CDisplayLists::DeleteAlarm(const std::shared_ptr<CAlertAlarm>& record) {
    return DeleteAlertAlarm(record, kAlarmList, true);
}

int CDisplayLists::DeleteAlertAlarm(const std::shared_ptr<CAlertAlarm>& record, int listId,
                                    bool alarm) {
    if (!record) {
        LogDebug(alarm ? "MainView::DeleteAlarm: The call %08x was not found in the Alarm List."
                       : "MainView::DeleteAlert: The call %08x was not found in the Alert List.",
                 0u);
        return 0;
    }
    CListRows& rows = List(listId).Rows();
    const int row = rows.FindRow(record.get());
    if (row < 0)
        return 0;
    if (rows.IsSelected(row) && m_selectionGone)
        m_selectionGone(listId);
    rows.DeleteRow(row);
    return 1;
}

int CDisplayLists::AddEndpoint(const std::shared_ptr<CEndpoint>& endpoint) {
    if (!endpoint)
        return 0;
    CTabList& list = List(kEndpointList);
    CListRows& rows = list.Rows();
    if (rows.FindRow(endpoint.get()) >= 0)
        return 0;
    const int row = rows.AppendRow(RowObject::Of(endpoint), "Inactive", 2);
    rows.SetText(row, 1, endpoint->GetID());
    rows.SetText(row, 5, FormatClockTime(endpoint->GetDiscovered()));
    if (!Replaying())
        rows.SetText(row, 6, FormatSpan(endpoint->GetLastActivity()));
    UpdateEndpointRow(list, row);
    return 1;
}

int CDisplayLists::DeleteEndpoint(const std::shared_ptr<CEndpoint>& endpoint) {
    if (!endpoint) {
        LogDebug("MainView::DeleteEndpoint: The Endpoint Was NULL.");
        return 0;
    }
    CListRows& rows = List(kEndpointList).Rows();
    const int row = rows.FindRow(endpoint.get());
    if (row < 0) {
        LogDebug("MainView::DeleteEndpoint: The Endpoint %08x was not found in the Endpoint List.",
                 ObjectId(endpoint.get()));
        return 0;
    }
    if (rows.IsSelected(row) && m_selectionGone)
        m_selectionGone(kEndpointList);
    rows.DeleteRow(row);
    return 1;
}

int CDisplayLists::AddRogueAudio(const std::shared_ptr<CRTP_Media_Channel>& channel) {
    return AddRogue(channel, kOtherAudioList);
}

int CDisplayLists::AddRogueVideo(const std::shared_ptr<CRTP_Media_Channel>& channel) {
    return AddRogue(channel, kOtherVideoList);
}

int CDisplayLists::AddRogue(const std::shared_ptr<CRTP_Media_Channel>& channel, int listId) {
    if (!channel)
        return 0;
    CRTP_Media_Channel_List& rogues = RogueChannelList();
    if (!rogues.Lock())
        return 0;
    CListRows& rows = List(listId).Rows();
    if (rows.FindRow(channel.get()) >= 0) {
        rogues.Unlock();
        return 0;
    }
    const int row = rows.AppendRow(RowObject::Of(channel), channel->mediaAddress);
    std::string codec;
    rows.SetText(row, 1, StrFormat("%d", static_cast<int>(channel->mediaPort)));
    rows.SetText(row, 2, channel->destAddress);
    rows.SetText(row, 3, StrFormat("%d", static_cast<int>(channel->destPort)));
    rows.SetText(row, 4, GetCodecName(channel->codec, codec));
    rows.SetText(row, 5, FormatCount(static_cast<int64_t>(channel->packets)));
    rows.SetText(row, 6, StrFormat("%08X", channel->ssrc));
    rows.SetText(row, 7, channel->GetStartTime().FormatTimeOfDayShort());
    rows.SetText(row, 8, channel->GetDuration().FormatSpanSeconds());
    const int adapter = channel->GetLastRowValue();
    rows.SetText(row, 9, adapter < 0 ? std::string("Import") : StrFormat("%d", adapter));
    rows.SetText(row, 10, channel->capturing ? "Yes" : "No");
    rogues.Unlock();
    return 1;
}

int CDisplayLists::RemoveRogueAudio(const std::shared_ptr<CRTP_Media_Channel>& channel) {
    return RemoveRogue(channel, kOtherAudioList);
}

int CDisplayLists::RemoveRogueVideo(const std::shared_ptr<CRTP_Media_Channel>& channel) {
    return RemoveRogue(channel, kOtherVideoList);
}

int CDisplayLists::RemoveRogue(const std::shared_ptr<CRTP_Media_Channel>& channel, int listId) {
    if (!channel)
        return 0;
    CTabList& list = List(listId);
    const int row = list.Rows().FindRow(channel.get());
    if (row < 0)
        return 0;
    if (list.Rows().IsSelected(row)) {
        list.DeselectAll();
        if (m_selectionGone)
            m_selectionGone(listId);
    }
    list.Rows().DeleteRow(row);
    return 1;
}

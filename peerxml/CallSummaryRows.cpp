#include "peerxml/CallSummaryRows.h"

#include "core/Configuration.h"
#include "platform/markup/NumberText.h"
#include "peerxml/database/MySQLDatabase.h"
#include "reports/CallSummary.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using F = CCallSummary::Field;

// The record shows numbers with ',' between groups of three digits; the columns take the number.
std::string WithoutSeparators(const std::string& text) {
    std::string plain = text;
    plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
    return plain;
}

int64_t Whole(const CCallSummary& summary, F field) {
    return NumberText::ReadInt64(WithoutSeparators(summary[field]));
}

double Real(const CCallSummary& summary, F field) {
    return NumberText::ReadReal(WithoutSeparators(summary[field]));
}

bool IsSource(const std::string& terminator) {
    std::string lower = terminator;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "source";
}

struct Channel {
    int type;
    int codec;
    bool source;
    F packets, lost, lowJitter, jitter, highJitter, lowInterval, interval, highInterval;
    bool audio;
    F rFactor, mos, reportedJitter, reportedLoss;
};

constexpr Channel kChannels[] = {
    {1, 8, true, F::srcAudioPackets, F::srcAudioLost, F::srcAudioJitterLow, F::srcAudioJitter,
     F::srcAudioJitterHigh, F::srcAudioIntervalLow, F::srcAudioInterval, F::srcAudioIntervalHigh,
     true, F::srcAudioRFactor, F::srcAudioMos, F::srcAudioReportedJitter, F::srcAudioReportedLoss},
    {1, 8, false, F::dstAudioPackets, F::dstAudioLost, F::dstAudioJitterLow, F::dstAudioJitter,
     F::dstAudioJitterHigh, F::dstAudioIntervalLow, F::dstAudioInterval, F::dstAudioIntervalHigh,
     true, F::dstAudioRFactor, F::dstAudioMos, F::dstAudioReportedJitter, F::dstAudioReportedLoss},
    {2, 31, true, F::srcVideoPackets, F::srcVideoLost, F::srcVideoJitterLow, F::srcVideoJitter,
     F::srcVideoJitterHigh, F::srcVideoIntervalLow, F::srcVideoInterval, F::srcVideoIntervalHigh,
     false, F::srcAudioRFactor, F::srcAudioMos, F::srcVideoReportedJitter, F::srcVideoReportedLoss},
    {2, 31, false, F::dstVideoPackets, F::dstVideoLost, F::dstVideoJitterLow, F::dstVideoJitter,
     F::dstVideoJitterHigh, F::dstVideoIntervalLow, F::dstVideoInterval, F::dstVideoIntervalHigh,
     false, F::dstAudioRFactor, F::dstAudioMos, F::dstVideoReportedJitter, F::dstVideoReportedLoss},
};

constexpr size_t kText = 255;

bool WriteRows(const CCallSummary& s, CMySQLDatabase& database) {
    CSqlStatement call;
    call.Reset("insert into call_summary (error,protocol,call_id,conf_id,start_time,end_time,"
               "duration,error_code,source_addr,source_port,source_id,source_name,source_desc,"
               "dest_addr,dest_port,dest_id,dest_name,dest_desc,reported_by,terminator_is_src,"
               "watch) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int64_t errorCode = Whole(s, F::errorCode);
    call.AddInt(errorCode != 0 ? 1 : 0);
    call.AddText(s[F::protocol], 16);
    call.AddText(s[F::callId], kText);
    call.AddText(s[F::confId], 64);
    call.AddText(s[F::startTime], 32);
    call.AddText(s[F::endTime], 32);
    call.AddText(s[F::duration], 32);
    call.AddInt(errorCode);
    call.AddText(s[F::sourceAddress], 64);
    call.AddInt(Whole(s, F::sourcePort));
    call.AddText(s[F::sourceId], 128);
    call.AddText(s[F::sourceName], 128);
    call.AddText("", 128);
    call.AddText(s[F::destAddress], 64);
    call.AddInt(Whole(s, F::destPort));
    call.AddText(s[F::destId], 128);
    call.AddText(s[F::destName], 128);
    call.AddText("", 128);
    call.AddText(s[F::reportedBy], 64);
    call.AddInt(IsSource(s[F::terminator]) ? 1 : 0);
    call.AddInt(0);
    int64_t callRow = 0;
    if (database.Execute(call, &callRow) != CMySQLDatabase::Outcome::Done)
        return false;
    for (const Channel& c : kChannels) {
        if (Whole(s, c.packets) <= 0)
            continue;
        CSqlStatement row;
        row.Reset("insert into channel_summary (call_summary_id,channel_type,codec_type,"
                  "is_source_side,total_packets,lost_packets,low_jitter,avg_jitter,high_jitter,"
                  "low_latency,avg_latency,high_latency,perfect_interval,avg_rfactor,avg_mos,"
                  "reported_jitter,reported_loss) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?)");
        row.AddInt(callRow);
        row.AddInt(c.type);
        row.AddInt(c.codec);
        row.AddInt(c.source ? 1 : 0);
        row.AddInt(Whole(s, c.packets));
        row.AddInt(Whole(s, c.lost));
        for (F field :
             {c.lowJitter, c.jitter, c.highJitter, c.lowInterval, c.interval, c.highInterval})
            row.AddReal(Real(s, field), 3);
        row.AddReal(0.0, 3);
        row.AddInt(c.audio ? Whole(s, c.rFactor) : 0);
        row.AddReal(c.audio ? Real(s, c.mos) : 0.0, 3);
        row.AddReal(Real(s, c.reportedJitter), 3);
        row.AddInt(Whole(s, c.reportedLoss));
        if (database.Execute(row) != CMySQLDatabase::Outcome::Done)
            return false;
    }
    return true;
}

} // namespace

bool WriteCallSummaryToMySQL(const CCallSummary& summary, CMySQLDatabase* database) {
    if (database == nullptr || !Configuration.GetDatabaseEnabled())
        return false;
    if (database->Begin() && WriteRows(summary, *database) && database->Commit())
        return true;
    database->Rollback();
    return false;
}

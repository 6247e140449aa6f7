#include "peerxml/CallSummaryElements.h"

#include "peerxml/RowWidths.h"
#include "peerxml/XmlText.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

using namespace XmlText;

// ---- callsummary

void CCallSummaryElement::FillEndFromStart() {
    if (end.empty() && duration == 0)
        end = start;
}

const std::string& CCallSummaryElement::ToXml() {
    std::string line = "  <callsummary";
    Int(line, "protocol", protocol);
    Text(line, "start", start);
    Text(line, "end", end);
    Int(line, "duration", duration);
    Int(line, "type", type);
    Int(line, "terminator", terminator);
    Text(line, "result", result);
    Int(line, "resultcode", resultcode);
    Int(line, "errorcode", errorcode);
    Text(line, "errortext", errortext);
    YesNo(line, "watch", watch);
    YesNo(line, "test", test);
    Text(line, "srcip", srcip);
    Int(line, "srcport", srcport);
    Text(line, "srcid", srcid);
    Text(line, "dstip", dstip);
    Int(line, "dstport", dstport);
    Text(line, "dstid", dstid);
    Text(line, "callid", callid);
    Text(line, "confid", confid);
    Text(line, "publisher", publisher);
    Real(line, "score", score, 3);
    Text(line, "caller", caller);
    Text(line, "called", called);
    return WriteContainer(std::move(line), "</callsummary>");
}

const CSqlStatement* CCallSummaryElement::SqlText(int64_t, RowTable) {
    m_sql.Reset("insert into call_summary (Protocol,CallType,StartTimestamp,EndTimestamp,Duration,"
                "ResultCode,ResultText,SrcAddress,SrcPort,SrcID,DstAddress,DstPort,DstID,CallID,"
                "ConferenceID,ReportedBy,OverallScore,CallTerminator) values (?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_sql.AddInt(protocol);
    m_sql.AddInt(type);
    m_sql.AddTimestamp(start);
    m_sql.AddTimestamp(end);
    m_sql.AddInt(duration);
    m_sql.AddInt(resultcode);
    m_sql.AddText(result, RowWidths::kResult);
    m_sql.AddText(srcip, RowWidths::kAddress);
    m_sql.AddInt(srcport);
    m_sql.AddText(srcid, RowWidths::kIdentity);
    m_sql.AddText(dstip, RowWidths::kAddress);
    m_sql.AddInt(dstport);
    m_sql.AddText(dstid, RowWidths::kIdentity);
    m_sql.AddText(callid, RowWidths::kCallId);
    m_sql.AddText(confid, RowWidths::kConferenceId);
    m_sql.AddText(publisher, RowWidths::kReportedBy);
    m_sql.AddReal(score, 3);
    m_sql.AddInt(terminator);
    return &m_sql;
}

// ---- calldetail

const std::string& CCallDetailElement::ToXml() {
    m_xml = "    <calldetail";
    Text(m_xml, "srcmac", srcmac);
    Text(m_xml, "srcname", srcname);
    Text(m_xml, "srcdesc", srcdesc);
    Text(m_xml, "dstmac", dstmac);
    Text(m_xml, "dstname", dstname);
    Text(m_xml, "dstdesc", dstdesc);
    Int(m_xml, "connected", connected);
    Int(m_xml, "totaltime", totaltime);
    Int(m_xml, "responsetime", responsetime);
    Int(m_xml, "alerttime", alerttime);
    Int(m_xml, "answertime", answertime);
    Int(m_xml, "teardowntime", teardowntime);
    Int(m_xml, "avgtrans", avgtrans);
    Int(m_xml, "netlatency", netlatency);
    Int(m_xml, "totalbytes", totalbytes);
    Int(m_xml, "mediabytes", mediabytes);
    Int(m_xml, "totalpackets", totalpackets);
    Int(m_xml, "mediapackets", mediapackets);
    Int(m_xml, "lostpackets", lostpackets);
    Real(m_xml, "signalscore", signalscore, 3);
    Real(m_xml, "mediascore", mediascore, 3);
    Int(m_xml, "srccause", srccause);
    Int(m_xml, "dstcause", dstcause);
    Text(m_xml, "srclan", srclan);
    Text(m_xml, "dstlan", dstlan);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const CSqlStatement* CCallDetailElement::SqlText(int64_t parentId, RowTable parentTable) {
    if (parentId == 0 || parentTable != RowTable::CallSummary)
        return nullptr;
    m_sql.Reset("insert into call_details (CallSummaryIndex,SrcMACAddr,SrcName,SrcDesc,DstMACAddr,"
                "DstName,DstDesc,ExactDuration,EndToEndTime,InitialResponseTime,TimeToConnect,"
                "RingDuration,TeardownTime,AvgTransactionTime,AvgNetworkLatency,TotalBandwidth,"
                "MediaBandwidth,TotalPackets,MediaPackets,LostPackets,SignalingScore,MediaScore) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_sql.AddInt(parentId);
    m_sql.AddText(srcmac, RowWidths::kMac);
    m_sql.AddText(srcname, RowWidths::kName);
    m_sql.AddText(srcdesc, RowWidths::kName);
    m_sql.AddText(dstmac, RowWidths::kMac);
    m_sql.AddText(dstname, RowWidths::kName);
    m_sql.AddText(dstdesc, RowWidths::kName);
    for (int64_t value :
         {connected, totaltime, responsetime, answertime, alerttime, teardowntime, avgtrans,
          netlatency, totalbytes, mediabytes, totalpackets, mediapackets, lostpackets})
        m_sql.AddInt(value);
    m_sql.AddReal(signalscore, 3);
    m_sql.AddReal(mediascore, 3);
    return &m_sql;
}

// ---- mediasummary

const std::string& CMediaSummaryElement::ToXml() {
    std::string line = "    <mediasummary";
    Int(line, "type", type);
    Text(line, "addr", addr);
    Int(line, "port", port);
    Int(line, "codecid", codecid);
    Text(line, "codecname", codecname);
    Real(line, "interval", interval, 3);
    Real(line, "avgjitter", avgjitter, 3);
    Real(line, "avginterval", avginterval, 3);
    Real(line, "avglmos", avglmos, 3);
    Int(line, "avglrfactor", avglrfactor);
    Real(line, "avgcmos", avgcmos, 3);
    Int(line, "avgcrfactor", avgcrfactor);
    Int(line, "crtd", crtd);
    Real(line, "avgbandwidth", avgbandwidth, 3);
    Real(line, "score", score, 3);
    YesNo(line, "issrc", issrc);
    Int(line, "tos", tos);
    Text(line, "lanaddr", lanaddr);
    Int(line, "lanport", lanport);
    return WriteContainer(std::move(line), "</mediasummary>");
}

const CSqlStatement* CMediaSummaryElement::SqlText(int64_t parentId, RowTable parentTable) {
    const bool underCall = parentId != 0 && parentTable == RowTable::CallSummary;
    if (!underCall && parentId != 0)
        return nullptr;
    if (underCall) {
        m_sql.Reset("insert into media_summary (CallSummaryIndex,Type,Address,Port,CodecID,"
                    "CodecDesc,PerfectInterval,AvgJitter,AvgInterval,AvgLMos,AvgLRFactor,AvgCMos,"
                    "AvgCRFactor,AvgBandwidth,Score,IsSrcChannel,TOS,CRTD) values (?, ?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_sql.AddInt(parentId);
    } else {
        m_sql.Reset("insert into media_summary (Type,Address,Port,CodecID,CodecDesc,"
                    "PerfectInterval,AvgJitter,AvgInterval,AvgLMos,AvgLRFactor,AvgCMos,AvgCRFactor,"
                    "AvgBandwidth,Score,IsSrcChannel,TOS,CRTD) values (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?)");
    }
    m_sql.AddInt(type);
    m_sql.AddText(addr, RowWidths::kAddress);
    m_sql.AddInt(port);
    m_sql.AddInt(codecid);
    m_sql.AddText(codecname, RowWidths::kCodec);
    m_sql.AddReal(interval, 3);
    m_sql.AddReal(avgjitter, 3);
    m_sql.AddReal(avginterval, 3);
    m_sql.AddReal(avglmos, 3);
    m_sql.AddInt(avglrfactor);
    m_sql.AddReal(avgcmos, 3);
    m_sql.AddInt(avgcrfactor);
    m_sql.AddReal(avgbandwidth, 3);
    m_sql.AddReal(score, 3);
    m_sql.AddInt(issrc ? 1 : 0);
    m_sql.AddInt(tos);
    m_sql.AddInt(crtd);
    return &m_sql;
}

// ---- mediadetail

const std::string& CMediaDetailElement::ToXml() {
    m_xml = "      <mediadetail";
    Text(m_xml, "macaddr", macaddr);
    Real(m_xml, "lowjitter", lowjitter, 3);
    Real(m_xml, "highjitter", highjitter, 3);
    Real(m_xml, "rptjitter", rptjitter, 3);
    Real(m_xml, "lowinterval", lowinterval, 3);
    Real(m_xml, "highinterval", highinterval, 3);
    Int(m_xml, "packetsin", packetsin);
    Real(m_xml, "packetslost", packetslost, 0);
    Int(m_xml, "rptloss", rptloss);
    Int(m_xml, "totalbytes", totalbytes);
    Int(m_xml, "mediabytes", mediabytes);
    Int(m_xml, "duration", duration);
    Text(m_xml, "dtmfin", dtmfin);
    Text(m_xml, "dtmfout", dtmfout);
    Int(m_xml, "earlypackets", earlypackets);
    Int(m_xml, "latepackets", latepackets);
    Int(m_xml, "payloadsize", payloadsize);
    UInt(m_xml, "ssrc", ssrc);
    Real(m_xml, "receivedelay", receivedelay, 3);
    Real(m_xml, "gapfill", gapfill, 3);
    Real(m_xml, "ontimeplayout", ontimeplayout, 3);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const CSqlStatement* CMediaDetailElement::SqlText(int64_t parentId, RowTable parentTable) {
    if (parentId == 0 || parentTable != RowTable::MediaSummary)
        return nullptr;
    m_sql.Reset(
        "insert into media_details (MediaSummaryIndex,MACAddress,LowJitter,HighJitter,"
        "RptJitter,LowInterval,HighInterval,Packets,PacketLoss,RptLoss,TotalBytes,"
        "MediaBytes,ExactDuration,DTMFIn,DTMFOut,EarlyPackets,LatePackets,PayloadSize,SSRC) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_sql.AddInt(parentId);
    m_sql.AddText(macaddr, RowWidths::kMac);
    for (double value : {lowjitter, highjitter, rptjitter, lowinterval, highinterval})
        m_sql.AddReal(value, 3);
    m_sql.AddInt(packetsin);
    m_sql.AddReal(packetslost, 3);
    m_sql.AddInt(rptloss);
    m_sql.AddInt(totalbytes);
    m_sql.AddInt(mediabytes);
    m_sql.AddInt(duration);
    m_sql.AddText(dtmfin, RowWidths::kDtmf);
    m_sql.AddText(dtmfout, RowWidths::kDtmf);
    m_sql.AddInt(earlypackets);
    m_sql.AddInt(latepackets);
    m_sql.AddInt(payloadsize);
    m_sql.AddInt(ssrc);
    return &m_sql;
}

// ---- rtcp

const std::string& CRTCPElement::ToXml() {
    std::string line = "    <rtcp";
    Text(line, "addr", addr);
    Int(line, "port", port);
    Text(line, "macaddr", macaddr);
    return WriteEnclosing(std::move(line), "    </rtcp>");
}

const CSqlStatement* CRTCPElement::SqlText(int64_t parentId, RowTable parentTable) {
    if (parentId == 0 || parentTable != RowTable::CallSummary)
        return nullptr;
    m_sql.Reset("insert into rtcp_summary (CallSummaryIndex,Address,Port,MACAddress) values (?, ?, "
                "?, ?)");
    m_sql.AddInt(parentId);
    m_sql.AddText(addr, RowWidths::kAddress);
    m_sql.AddInt(port);
    m_sql.AddText(macaddr, RowWidths::kMac);
    return &m_sql;
}

// ---- rpt

const std::string& CRTCPReportElement::ToXml() {
    m_xml = "    <rpt";
    UInt(m_xml, "ssrc", ssrc);
    Int(m_xml, "type", type);
    Int(m_xml, "sr", sr);
    Int(m_xml, "rr", rr);
    Real(m_xml, "lastlp", loss.last, 2);
    Real(m_xml, "avglp", loss.avg, 2);
    Real(m_xml, "lowlp", loss.low, 2);
    Text(m_xml, "lowlptime", loss.lowTime);
    Real(m_xml, "highlp", loss.high, 2);
    Text(m_xml, "highlptime", loss.highTime);
    Int(m_xml, "lost", lost);
    Real(m_xml, "lastjtr", jitter.last, 2);
    Real(m_xml, "avgjtr", jitter.avg, 2);
    Real(m_xml, "lowjtr", jitter.low, 2);
    Text(m_xml, "lowjtrtime", jitter.lowTime);
    Real(m_xml, "highjtr", jitter.high, 2);
    Text(m_xml, "highjtrtime", jitter.highTime);
    UInt(m_xml, "sendssrc", sendssrc);
    Int(m_xml, "sendpkts", sendpkts);
    Int(m_xml, "sendbytes", sendbytes);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const CSqlStatement* CRTCPReportElement::SqlText(int64_t parentId, RowTable parentTable) {
    if (parentId == 0 || parentTable != RowTable::RtcpSummary)
        return nullptr;
    m_sql.Reset(
        "insert into rtcp_report (RTCPIndex,Type,SSRC,SenderReports,ReceiverReports,"
        "PacketLossPercentLast,PacketLossPercentAvg,PacketLossPercentLow,"
        "PacketLossPercentLowTimestamp,PacketLossPercentHigh,"
        "PacketLossPercentHighTimestamp,PacketsLost,LastJitter,AverageJitter,LowJitter,"
        "LowJitterTimestamp,HighJitter,HighJitterTimestamp,SendersSSRC,PacketsSent,"
        "BytesSent) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_sql.AddInt(parentId);
    m_sql.AddInt(type);
    m_sql.AddInt(ssrc);
    // Report counts are unsigned in the rows.
    m_sql.AddInt(static_cast<uint32_t>(sr));
    m_sql.AddInt(static_cast<uint32_t>(rr));
    m_sql.AddReal(loss.last, 2);
    m_sql.AddReal(loss.avg, 2);
    m_sql.AddReal(loss.low, 2);
    m_sql.AddTimestamp(loss.lowTime);
    m_sql.AddReal(loss.high, 2);
    m_sql.AddTimestamp(loss.highTime);
    m_sql.AddInt(lost);
    m_sql.AddReal(jitter.last, 2);
    m_sql.AddReal(jitter.avg, 2);
    m_sql.AddReal(jitter.low, 2);
    m_sql.AddTimestamp(jitter.lowTime);
    m_sql.AddReal(jitter.high, 2);
    m_sql.AddTimestamp(jitter.highTime);
    m_sql.AddInt(sendssrc);
    m_sql.AddInt(sendpkts);
    m_sql.AddInt(sendbytes);
    return &m_sql;
}

// ---- metric

CMetricElement::CMetricElement(std::string metricName, const CMetricValues& metricValues, int line)
    : CFabricElement(line), name(std::move(metricName)), values(metricValues) {}

const std::string& CMetricElement::ToXml() {
    const char* indent = m_indent.c_str();
    const std::string escapedName = EscapeXmlAttribute(name);
    m_xml = StrFormat("%s<%s>%s", indent, escapedName.c_str(), kLineEnd);
    if (values.last != -1.0)
        StrAppendFormat(m_xml, "%s  <last value=\"%0.3f\" />%s", indent, values.last, kLineEnd);
    if (values.avg != -1.0)
        StrAppendFormat(m_xml, "%s  <avg value=\"%0.3f\" />%s", indent, values.avg, kLineEnd);
    if (values.low != -1.0)
        StrAppendFormat(m_xml, "%s  <low value=\"%0.3f\" time=\"%s\" />%s", indent, values.low,
                        EscapeXmlAttribute(values.lowTime).c_str(), kLineEnd);
    if (values.high != -1.0)
        StrAppendFormat(m_xml, "%s  <high value=\"%0.3f\" time=\"%s\" />%s", indent, values.high,
                        EscapeXmlAttribute(values.highTime).c_str(), kLineEnd);
    StrAppendFormat(m_xml, "%s</%s>%s", indent, escapedName.c_str(), kLineEnd);
    return m_xml;
}

#pragma once

#include "peerxml/FabricElement.h"

#include <cstdint>
#include <string>

// The elements of a finished call in a peer document, and the rows they write: the call, its
// signalling details, its media streams with their details, and its RTCP flows with their
// report summaries. Fields start at their unset values (-1, -1.0 or empty).

class CCallSummaryElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "callsummary"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::CallSummary; }
    // A call that ended at once (no end, duration 0) ends when it started.
    void FillEndFromStart();

    int protocol = -1;
    std::string start;
    std::string end;
    int duration = -1;
    int type = -1;
    int terminator = -1;
    bool watch = false;
    bool test = false;
    int resultcode = -1;
    std::string result;
    int errorcode = -1;
    std::string errortext;
    std::string srcip;
    int srcport = -1;
    std::string srcid;
    std::string dstip;
    int dstport = -1;
    std::string dstid;
    std::string callid;
    std::string confid;
    std::string publisher;
    std::string caller;
    std::string called;
    double score = -1.0;
};

class CCallDetailElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "calldetail"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::CallDetails; }

    std::string srcmac;
    std::string dstmac;
    std::string srcname;
    std::string srcdesc;
    std::string dstname;
    std::string dstdesc;
    int64_t connected = -1;
    int64_t totaltime = -1;
    int64_t responsetime = -1;
    int64_t answertime = -1;
    int64_t teardowntime = -1;
    int64_t avgtrans = -1;
    int64_t netlatency = -1;
    int64_t alerttime = -1;
    int64_t totalbytes = -1;
    int64_t mediabytes = -1;
    int64_t totalpackets = -1;
    int64_t mediapackets = -1;
    int64_t lostpackets = -1;
    double signalscore = -1.0;
    double mediascore = -1.0;
    int srccause = -1;
    int dstcause = -1;
    std::string srclan;
    std::string dstlan;
};

class CMediaSummaryElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "mediasummary"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::MediaSummary; }

    int type = -1;
    std::string addr;
    int port = -1;
    int codecid = -1;
    std::string codecname;
    double interval = -1.0;
    double avgjitter = -1.0;
    double avginterval = -1.0;
    double avglmos = -1.0;
    int avglrfactor = -1;
    double avgcmos = -1.0;
    int avgcrfactor = -1;
    int crtd = 0;
    double avgbandwidth = -1.0;
    double score = -1.0;
    bool issrc = false;
    int tos = -1;
    std::string lanaddr;
    int lanport = -1;
};

class CMediaDetailElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "mediadetail"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::MediaDetails; }

    std::string macaddr;
    double lowjitter = -1.0;
    double highjitter = -1.0;
    double rptjitter = -1.0;
    double lowinterval = -1.0;
    double highinterval = -1.0;
    double packetslost = -1.0;
    int packetsin = -1;
    int rptloss = -1;
    int totalbytes = -1;
    int mediabytes = -1;
    int earlypackets = -1;
    int latepackets = -1;
    int payloadsize = -1;
    int64_t duration = -1;
    std::string dtmfin;
    std::string dtmfout;
    uint32_t ssrc = 0xFFFFFFFFu;
    double receivedelay = -1.0;
    double gapfill = -1.0;
    double ontimeplayout = -1.0;
};

class CRTCPElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "rtcp"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::RtcpSummary; }

    std::string addr;
    std::string macaddr;
    int port = -1;
};

// The low/high/average/last figures of one series, as a report summary holds them.
struct CMetricValues {
    double last = -1.0;
    double avg = -1.0;
    double high = -1.0;
    double low = -1.0;
    std::string highTime;
    std::string lowTime;
};

class CRTCPReportElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "rpt"; }
    const std::string& ToXml() override;
    const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable) override;
    RowTable GetRowTable() const override { return RowTable::RtcpReport; }

    int type = -1;
    uint32_t ssrc = 0xFFFFFFFFu;
    int sr = -1;
    int rr = -1;
    CMetricValues loss;
    CMetricValues jitter;
    int lost = -1;
    uint32_t sendssrc = 0xFFFFFFFFu;
    int64_t sendpkts = -1;
    int64_t sendbytes = -1;
};

// A named low/high/average/last record, written as a block of its own lines.
class CMetricElement : public CFabricElement {
public:
    explicit CMetricElement(int line = 0) : CFabricElement(line) {}
    CMetricElement(std::string name, const CMetricValues& values, int line = 0);
    const char* GetElementName() const override { return name.c_str(); }
    const std::string& ToXml() override;

    std::string name;
    CMetricValues values;
};

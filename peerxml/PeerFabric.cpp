#include "peerxml/PeerFabric.h"

#include "core/Log.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/ConfigurationElements.h"
#include "peerxml/ControlElements.h"
#include "peerxml/EventElements.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/TestElements.h"
#include "peerxml/XmlText.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"
#include "platform/markup/NumberText.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Longest piece of a refused document that goes into the log line.
constexpr size_t kLoggedTextLimit = 4096;

using namespace NumberText;

using ElementPtr = std::unique_ptr<CFabricElement>;
using ReadFunction = ElementPtr (*)(const CMarkup&, int line);

template <class T>
std::unique_ptr<T> Make(int line) {
    return std::make_unique<T>(line);
}

ElementPtr ReadStatus(const CMarkup& x, int line) {
    auto e = Make<CStatusElement>(line);
    e->name = x.GetAttrib("name");
    e->addr = x.GetAttrib("addr");
    e->port = ReadInt(x.GetAttrib("port"));
    e->status = ReadInt(x.GetAttrib("status"));
    e->type = ReadInt(x.GetAttrib("type"));
    e->lifespan = ReadInt(x.GetAttrib("lifespan"));
    e->mode = ReadInt(x.GetAttrib("mode"));
    e->privacy = ReadInt(x.GetAttrib("privacy"));
    e->calls = ReadInt(x.GetAttrib("calls"));
    e->max = ReadInt(x.GetAttrib("max"));
    return e;
}

ElementPtr ReadCallStatus(const CMarkup& x, int line) {
    auto e = Make<CCallStatusElement>(line);
    e->mode = CCallStatusElement::ModeFromText(x.GetAttrib("mode"));
    e->depth = CCallStatusElement::DepthFromText(x.GetAttrib("depth"));
    e->frequency = ReadInt(x.GetAttrib("frequency"));
    return e;
}

ElementPtr ReadCallSummary(const CMarkup& x, int line) {
    auto e = Make<CCallSummaryElement>(line);
    e->protocol = ReadInt(x.GetAttrib("protocol"));
    e->start = x.GetAttrib("start");
    e->end = x.GetAttrib("end");
    e->duration = ReadInt(x.GetAttrib("duration"));
    e->type = ReadInt(x.GetAttrib("type"));
    e->terminator = ReadInt(x.GetAttrib("terminator"));
    e->result = x.GetAttrib("result");
    e->resultcode = ReadInt(x.GetAttrib("resultcode"));
    e->errorcode = ReadInt(x.GetAttrib("errorcode"));
    e->errortext = x.GetAttrib("errortext");
    e->watch = x.GetAttrib("watch") == "y";
    e->test = x.GetAttrib("test") == "y";
    e->srcip = x.GetAttrib("srcip");
    e->srcport = ReadInt(x.GetAttrib("srcport"));
    e->srcid = x.GetAttrib("srcid");
    e->dstip = x.GetAttrib("dstip");
    e->dstport = ReadInt(x.GetAttrib("dstport"));
    e->dstid = x.GetAttrib("dstid");
    e->callid = x.GetAttrib("callid");
    e->confid = x.GetAttrib("confid");
    e->publisher = x.GetAttrib("publisher");
    e->score = ReadReal(x.GetAttrib("score"));
    e->caller = x.GetAttrib("caller");
    e->called = x.GetAttrib("called");
    e->FillEndFromStart();
    return e;
}

ElementPtr ReadCallDetail(const CMarkup& x, int line) {
    auto e = Make<CCallDetailElement>(line);
    e->srcmac = x.GetAttrib("srcmac");
    e->srcname = x.GetAttrib("srcname");
    e->srcdesc = x.GetAttrib("srcdesc");
    e->dstmac = x.GetAttrib("dstmac");
    e->dstname = x.GetAttrib("dstname");
    e->dstdesc = x.GetAttrib("dstdesc");
    e->connected = ReadInt64(x.GetAttrib("connected"));
    e->totaltime = ReadInt64(x.GetAttrib("totaltime"));
    e->responsetime = ReadInt64(x.GetAttrib("responsetime"));
    e->alerttime = ReadInt64(x.GetAttrib("alerttime"));
    e->answertime = ReadInt64(x.GetAttrib("answertime"));
    e->teardowntime = ReadInt64(x.GetAttrib("teardowntime"));
    e->avgtrans = ReadInt64(x.GetAttrib("avgtrans"));
    e->netlatency = ReadInt64(x.GetAttrib("netlatency"));
    e->totalbytes = ReadInt64(x.GetAttrib("totalbytes"));
    e->mediabytes = ReadInt64(x.GetAttrib("mediabytes"));
    e->totalpackets = ReadInt64(x.GetAttrib("totalpackets"));
    e->mediapackets = ReadInt64(x.GetAttrib("mediapackets"));
    e->lostpackets = ReadInt64(x.GetAttrib("lostpackets"));
    e->signalscore = ReadReal(x.GetAttrib("signalscore"));
    e->mediascore = ReadReal(x.GetAttrib("mediascore"));
    e->srccause = ReadInt(x.GetAttrib("srccause"));
    e->dstcause = ReadInt(x.GetAttrib("dstcause"));
    e->srclan = x.GetAttrib("srclan");
    e->dstlan = x.GetAttrib("dstlan");
    return e;
}

ElementPtr ReadMediaSummary(const CMarkup& x, int line) {
    auto e = Make<CMediaSummaryElement>(line);
    e->type = ReadInt(x.GetAttrib("type"));
    e->addr = x.GetAttrib("addr");
    e->port = ReadInt(x.GetAttrib("port"));
    e->codecid = ReadInt(x.GetAttrib("codecid"));
    e->codecname = x.GetAttrib("codecname");
    e->interval = ReadReal(x.GetAttrib("interval"));
    e->avgjitter = ReadReal(x.GetAttrib("avgjitter"));
    e->avginterval = ReadReal(x.GetAttrib("avginterval"));
    e->avglmos = ReadReal(x.GetAttrib("avglmos"));
    e->avglrfactor = ReadInt(x.GetAttrib("avglrfactor"));
    e->avgcmos = ReadReal(x.GetAttrib("avgcmos"));
    e->avgcrfactor = ReadInt(x.GetAttrib("avgcrfactor"));
    e->crtd = ReadInt(x.GetAttrib("crtd"));
    e->avgbandwidth = ReadReal(x.GetAttrib("avgbandwidth"));
    e->score = ReadReal(x.GetAttrib("score"));
    e->issrc = x.GetAttrib("issrc") == "y";
    e->tos = ReadInt(x.GetAttrib("tos"));
    // Peers send the LAN address as lanip; our own documents write it as lanaddr.
    e->lanaddr = x.GetAttrib("lanip");
    if (e->lanaddr.empty())
        e->lanaddr = x.GetAttrib("lanaddr");
    e->lanport = ReadInt(x.GetAttrib("lanport"));
    return e;
}

ElementPtr ReadMediaDetail(const CMarkup& x, int line) {
    auto e = Make<CMediaDetailElement>(line);
    e->macaddr = x.GetAttrib("macaddr");
    e->lowjitter = ReadReal(x.GetAttrib("lowjitter"));
    e->highjitter = ReadReal(x.GetAttrib("highjitter"));
    e->rptjitter = ReadReal(x.GetAttrib("rptjitter"));
    e->lowinterval = ReadReal(x.GetAttrib("lowinterval"));
    e->highinterval = ReadReal(x.GetAttrib("highinterval"));
    e->packetsin = ReadInt(x.GetAttrib("packetsin"));
    e->packetslost = ReadInt(x.GetAttrib("packetslost"));
    e->rptloss = ReadInt(x.GetAttrib("rptloss"));
    e->totalbytes = ReadInt(x.GetAttrib("totalbytes"));
    e->mediabytes = ReadInt(x.GetAttrib("mediabytes"));
    e->duration = ReadInt64(x.GetAttrib("duration"));
    e->dtmfin = x.GetAttrib("dtmfin");
    e->dtmfout = x.GetAttrib("dtmfout");
    e->earlypackets = ReadInt(x.GetAttrib("earlypackets"));
    e->latepackets = ReadInt(x.GetAttrib("latepackets"));
    e->payloadsize = ReadInt(x.GetAttrib("payloadsize"));
    e->ssrc = ReadUInt32(x.GetAttrib("ssrc"));
    e->receivedelay = ReadReal(x.GetAttrib("receivedelay"));
    e->gapfill = ReadReal(x.GetAttrib("gapfill"));
    e->ontimeplayout = ReadReal(x.GetAttrib("ontimeplayout"));
    return e;
}

ElementPtr ReadRtcp(const CMarkup& x, int line) {
    auto e = Make<CRTCPElement>(line);
    e->addr = x.GetAttrib("addr");
    e->port = ReadInt(x.GetAttrib("port"));
    e->macaddr = x.GetAttrib("macaddr");
    return e;
}

ElementPtr ReadRtcpReport(const CMarkup& x, int line) {
    auto e = Make<CRTCPReportElement>(line);
    e->ssrc = ReadUInt32(x.GetAttrib("ssrc"));
    e->type = ReadInt(x.GetAttrib("type"));
    e->sr = ReadInt(x.GetAttrib("sr"));
    e->rr = ReadInt(x.GetAttrib("rr"));
    e->loss.last = ReadReal(x.GetAttrib("lastlp"));
    e->loss.avg = ReadReal(x.GetAttrib("avglp"));
    e->loss.low = ReadReal(x.GetAttrib("lowlp"));
    e->loss.lowTime = x.GetAttrib("lowlptime");
    e->loss.high = ReadReal(x.GetAttrib("highlp"));
    e->loss.highTime = x.GetAttrib("highlptime");
    e->lost = ReadInt(x.GetAttrib("lost"));
    e->jitter.last = ReadReal(x.GetAttrib("lastjtr"));
    e->jitter.avg = ReadReal(x.GetAttrib("avgjtr"));
    e->jitter.low = ReadReal(x.GetAttrib("lowjtr"));
    e->jitter.lowTime = x.GetAttrib("lowjtrtime");
    e->jitter.high = ReadReal(x.GetAttrib("highjtr"));
    e->jitter.highTime = x.GetAttrib("highjtrtime");
    e->sendssrc = ReadUInt32(x.GetAttrib("sendssrc"));
    e->sendpkts = ReadInt64(x.GetAttrib("sendpkts"));
    e->sendbytes = ReadInt64(x.GetAttrib("sendbytes"));
    return e;
}

ElementPtr ReadError(const CMarkup& x, int line) {
    auto e = Make<CErrorSummaryElement>(line);
    e->side = ReadInt(x.GetAttrib("side"));
    e->errorcode = ReadInt(x.GetAttrib("errorcode"));
    e->errortext = x.GetAttrib("errortext");
    return e;
}

ElementPtr ReadWatch(const CMarkup& x, int line) {
    auto e = Make<CWatchSummaryElement>(line);
    e->trigger = x.GetAttrib("trigger");
    e->value = x.GetAttrib("value");
    e->foundin = x.GetAttrib("foundin");
    e->timestamp = x.GetAttrib("timestamp");
    return e;
}

template <class T>
ElementPtr ReadAlertAlarm(const CMarkup& x, int line) {
    auto e = Make<T>(line);
    e->component = ReadInt(x.GetAttrib("component"));
    e->metric = ReadInt(x.GetAttrib("metric"));
    e->source = ReadInt(x.GetAttrib("source"));
    e->timestamp = x.GetAttrib("timestamp");
    e->duration = ReadInt64(x.GetAttrib("duration"));
    e->value = ReadReal(x.GetAttrib("value"));
    e->threshold = ReadReal(x.GetAttrib("threshold"));
    e->callid = x.GetAttrib("callid");
    e->text = x.GetAttrib("text");
    return e;
}

template <class T>
ElementPtr ReadEndpoint(const CMarkup& x, int line) {
    auto e = Make<T>(line);
    e->address = x.GetAttrib("address");
    e->port = ReadInt(x.GetAttrib("port"));
    e->id = x.GetAttrib("id");
    e->name = x.GetAttrib("name");
    return e;
}

ElementPtr ReadTestPlan(const CMarkup& x, int line) {
    auto e = Make<CTestPlanElement>(line);
    e->description = x.GetAttrib("description");
    e->senderid = x.GetAttrib("senderid");
    e->sendername = x.GetAttrib("sendername");
    e->senderaddress = x.GetAttrib("senderaddress");
    e->senderport = static_cast<uint16_t>(ReadInt(x.GetAttrib("senderport")));
    e->receiverid = x.GetAttrib("receiverid");
    e->receivername = x.GetAttrib("receivername");
    e->receiveraddress = x.GetAttrib("receiveraddress");
    e->receiverport = static_cast<uint16_t>(ReadInt(x.GetAttrib("receiverport")));
    return e;
}

ElementPtr ReadNetLat(const CMarkup& x, int line) {
    auto e = Make<CNetLatTestElement>(line);
    e->id = x.GetAttrib("id");
    e->description = x.GetAttrib("description");
    e->packets = ReadInt(x.GetAttrib("packets"));
    e->packetinterval = ReadInt(x.GetAttrib("packetinterval"));
    e->testinterval = ReadInt(x.GetAttrib("testinterval"));
    e->testiterations = ReadInt(x.GetAttrib("testiterations"));
    e->tos = static_cast<uint8_t>(ReadInt(x.GetAttrib("tos")));
    e->payloadtype = static_cast<int8_t>(ReadInt(x.GetAttrib("payloadtype")));
    e->payloadsize = ReadInt(x.GetAttrib("payloadsize"));
    e->startsequence = static_cast<uint16_t>(ReadInt(x.GetAttrib("startsequence")));
    e->ssrc = ReadUInt32(x.GetAttrib("ssrc"));
    e->starttime = ReadInt(x.GetAttrib("starttime"));
    return e;
}

ElementPtr ReadTestResult(const CMarkup& x, int) {
    auto e = std::make_unique<CTestResultElement>();
    e->id = x.GetAttrib("id");
    e->success = x.GetAttrib("success") == "true";
    e->lowlatency = ReadReal(x.GetAttrib("lowlatency"));
    e->highlatency = ReadReal(x.GetAttrib("highlatency"));
    e->avglatency = ReadReal(x.GetAttrib("avglatency"));
    e->lowjitter = ReadReal(x.GetAttrib("lowjitter"));
    e->highjitter = ReadReal(x.GetAttrib("highjitter"));
    e->avgjitter = ReadReal(x.GetAttrib("avgjitter"));
    e->receivedpackets = ReadInt(x.GetAttrib("receivedpackets"));
    e->rtd = ReadReal(x.GetAttrib("rtd"));
    e->complete = CPeerFabric::ToBool(x.GetAttrib("complete"), false);
    return e;
}

ElementPtr ReadSnmp(const CMarkup& x, int line) {
    auto e = Make<CSNMPElement>(line);
    e->community = x.GetAttrib("community");
    e->address = x.GetAttrib("address");
    e->port = ReadInt(x.GetAttrib("port"));
    return e;
}

ElementPtr ReadSnmpAlerts(const CMarkup&, int line) {
    return Make<CSNMPAlertElement>(line);
}

ElementPtr ReadSnmpAlarms(const CMarkup&, int line) {
    return Make<CSNMPAlarmElement>(line);
}

ElementPtr ReadEvents(const CMarkup&, int line) {
    return Make<CEventsElement>(line);
}

ElementPtr ReadEvent(const CMarkup& x, int line) {
    auto e = Make<CEventElement>(line);
    e->type = x.GetAttrib("type");
    e->alert = ReadReal(x.GetAttrib("alert"));
    e->alarm = ReadReal(x.GetAttrib("alarm"));
    return e;
}

ElementPtr ReadWatches(const CMarkup&, int line) {
    return Make<CWatchesElement>(line);
}

ElementPtr ReadSetWatch(const CMarkup& x, int line) {
    auto e = Make<CSetWatchElement>(line);
    e->value = x.GetAttrib("value");
    return e;
}

ElementPtr ReadOtherMedia(const CMarkup& x, int line) {
    auto e = Make<COtherMediaElement>(line);
    e->alerts = CPeerFabric::ToBool(x.GetAttrib("alerts"), false);
    e->alarms = CPeerFabric::ToBool(x.GetAttrib("alarms"), false);
    return e;
}

ElementPtr ReadNpr(const CMarkup& x, int line) {
    auto e = Make<CNPRElement>(line);
    e->direction = x.GetAttrib("direction");
    return e;
}

ElementPtr ReadSiteSummary(const CMarkup& x, int line) {
    auto e = Make<CSiteSummaryElement>(line);
    e->rtd = ReadInt64(x.GetAttrib("rtd"));
    e->rca = ReadInt(x.GetAttrib("rca"));
    e->rcc = ReadInt(x.GetAttrib("rcc"));
    e->cac = ReadInt(x.GetAttrib("cac"));
    e->lst = ReadInt64(x.GetAttrib("lst"));
    e->lct = ReadInt64(x.GetAttrib("lct"));
    e->ldt = ReadInt64(x.GetAttrib("ldt"));
    e->tcl = ReadInt(x.GetAttrib("tcl"));
    e->hwm = ReadInt(x.GetAttrib("hwm"));
    return e;
}

ElementPtr ReadProbeConfig(const CMarkup& x, int line) {
    auto e = Make<CProbeConfigElement>(line);
    e->SetReconnect(ReadInt(x.GetAttrib("reconnect")));
    // What the writer writes for a cleared flag reads back as cleared.
    const std::string gmt = x.GetAttrib("gmttime");
    e->gmttime = gmt != "false" && CPeerFabric::ToBool(gmt, true);
    return e;
}

ElementPtr ReadFtpSettings(const CMarkup& x, int line) {
    auto e = Make<CFtpSettingsElement>(line);
    e->server = x.GetAttrib("server");
    e->port = ReadInt(x.GetAttrib("port"));
    e->username = x.GetAttrib("username");
    e->password = x.GetAttrib("password");
    return e;
}

ElementPtr ReadUpdate(const CMarkup& x, int line) {
    auto e = Make<CUpdateElement>(line);
    e->SetFiles(x.GetAttrib("files"));
    e->verb = x.GetAttrib("verb");
    return e;
}

template <class T>
void ReadCaptureFields(const CMarkup& x, T& e) {
    e.prefix = x.GetAttrib("prefix");
    e.userid = CPeerFabric::ToBool(x.GetAttrib("userid"), false);
    e.probeid = CPeerFabric::ToBool(x.GetAttrib("probeid"), false);
    e.timestamped = CPeerFabric::ToBool(x.GetAttrib("timestamped"), false);
    e.timedcapture = CPeerFabric::ToBool(x.GetAttrib("timedcapture"), false);
    e.duration = ReadInt(x.GetAttrib("duration"));
    e.limitsize = CPeerFabric::ToBool(x.GetAttrib("limitsize"), false);
    e.size = ReadInt(x.GetAttrib("size"));
    e.pcap = CPeerFabric::ToBool(x.GetAttrib("pcap"), false);
}

ElementPtr ReadCapture(const CMarkup& x, int line) {
    auto e = Make<CCaptureElement>(line);
    ReadCaptureFields(x, *e);
    return e;
}

ElementPtr ReadStandby(const CMarkup& x, int line) {
    auto e = Make<CStandbyElement>(line);
    ReadCaptureFields(x, *e);
    e->chunksize = ReadInt(x.GetAttrib("chunksize"));
    return e;
}

struct ReaderEntry {
    const char* name;
    CPeerFabric::ElementKind kind;
    ReadFunction read;
    bool children;
};

// In the order in which names are tried; the configuration has its own walk.
constexpr ReaderEntry kReaders[] = {
    {"status", CPeerFabric::STATUS, ReadStatus, false},
    {"snmp", CPeerFabric::SNMP, ReadSnmp, true},
    {"alarms", CPeerFabric::ALARMS, ReadSnmpAlarms, false},
    {"alerts", CPeerFabric::ALERTS, ReadSnmpAlerts, false},
    {"source", CPeerFabric::SOURCE, ReadEndpoint<CSourceElement>, false},
    {"destination", CPeerFabric::DESTINATION, ReadEndpoint<CDestinationElement>, false},
    {"events", CPeerFabric::EVENTS, ReadEvents, true},
    {"event", CPeerFabric::EVENT, ReadEvent, false},
    {"othermedia", CPeerFabric::OTHERMEDIA, ReadOtherMedia, true},
    {"callstatus", CPeerFabric::CALLSTATUS, ReadCallStatus, false},
    {"mediasummary", CPeerFabric::MEDIASUMMARY, ReadMediaSummary, true},
    {"callsummary", CPeerFabric::CALLSUMMARY, ReadCallSummary, true},
    {"mediadetail", CPeerFabric::MEDIADETAIL, ReadMediaDetail, true},
    {"rtcp", CPeerFabric::RTCP, ReadRtcp, true},
    {"rpt", CPeerFabric::RPT, ReadRtcpReport, true},
    {"calldetail", CPeerFabric::CALLDETAIL, ReadCallDetail, true},
    {"error", CPeerFabric::ERROR, ReadError, true},
    {"watch", CPeerFabric::WATCH, ReadWatch, true},
    {"watches", CPeerFabric::WATCHES, ReadWatches, true},
    {"setwatch", CPeerFabric::SETWATCH, ReadSetWatch, false},
    {"alert", CPeerFabric::ALERT, ReadAlertAlarm<CAlertEventElement>, true},
    {"alarm", CPeerFabric::ALARM, ReadAlertAlarm<CAlarmEventElement>, true},
    {"testplan", CPeerFabric::TESTPLAN, ReadTestPlan, true},
    {"netlat", CPeerFabric::NETLAT, ReadNetLat, true},
    {"testresult", CPeerFabric::TESTRESULT, ReadTestResult, true},
    {"npr", CPeerFabric::NPR, ReadNpr, true},
    {"sitesummary", CPeerFabric::SITESUMMARY, ReadSiteSummary, true},
    {"configuration", CPeerFabric::CONFIGURATION, nullptr, false},
    {"probeconfig", CPeerFabric::PROBECONFIG, ReadProbeConfig, true},
    {"ftpsettings", CPeerFabric::FTPSETTINGS, ReadFtpSettings, true},
    {"update", CPeerFabric::UPDATE, ReadUpdate, true},
    {"capture", CPeerFabric::CAPTURE, ReadCapture, true},
    {"standby", CPeerFabric::STANDBY, ReadStandby, true},
};

// The four address lists and the settings of a configuration element.
std::unique_ptr<CConfigurationElement> ReadConfiguration(CMarkup& x, int line) {
    auto e = Make<CConfigurationElement>(line);
    auto readList = [&x](const char* item, std::vector<std::string>& list) {
        x.IntoElem();
        while (x.FindElem(item))
            list.push_back(x.GetAttrib("address"));
        x.OutOfElem();
    };
    x.IntoElem();
    while (x.FindElem()) {
        const std::string tag = x.GetTagName();
        if (tag == "publicaddresses") {
            readList("public", e->publicAddresses);
        } else if (tag == "privateaddresses") {
            readList("private", e->privateAddresses);
        } else if (tag == "testpoints") {
            readList("testpoint", e->testPoints);
        } else if (tag == "translations") {
            e->translations.ReadMaps(x);
        } else if (tag == "configure") {
            e->maxcalls = ReadInt(x.GetAttrib("maxcalls"));
        }
    }
    x.OutOfElem();
    return e;
}

} // namespace

CPeerFabric::CPeerFabric() = default;

CPeerFabric::~CPeerFabric() = default;

bool CPeerFabric::ToBool(const std::string& text, bool defaultValue) {
    if (text == "true" || text == "yes" || text == "y" || text == "1")
        return true;
    return defaultValue;
}

void CPeerFabric::StartParse(std::string_view text) {
    SetDoc(text);
    m_messages.clear();
    m_errors = 0;
    m_warnings = 0;
    m_root.reset();
    m_counts.fill(0);
    m_tooDeep = false;
}

std::string CPeerFabric::SummaryLine(const char* format) const {
    return StrFormat(format, GetDocLineCount(), m_errors, m_warnings);
}

void CPeerFabric::NotWellFormed(std::string_view text, const char* what, const char* logFormat) {
    ++m_errors;
    m_messages.push_back(what);
    std::string logged = RedactPasswords(text);
    if (logged.size() > kLoggedTextLimit)
        logged.resize(kLoggedTextLimit);
    LogError(logFormat, logged.c_str());
    m_messages.push_back(SummaryLine("%d lines processed. %d errors, %d warnings."));
}

bool CPeerFabric::ParseDocument(std::string_view text) {
    StartParse(text);
    if (!IsWellFormed()) {
        NotWellFormed(text, "Error: The document is not well-formed.",
                      "ParseDocument: The document is not well-formed. (%s)");
        return false;
    }
    bool result = ReadRoot();
    if (m_tooDeep) {
        m_root.reset();
        result = false;
    }
    m_messages.push_back(SummaryLine("%d lines processed.  %d errors, %d warnings."));
    return result;
}

bool CPeerFabric::ParseElement(std::string_view text) {
    StartParse(text);
    if (!IsWellFormed()) {
        NotWellFormed(text, "Error: The element is not well-formed.",
                      "ParseElement: The element is not well-formed.\n%s");
        return false;
    }
    m_root = std::make_unique<CPeerXmlElement>(GetLineNumber());
    while (FindElem())
        m_root->AddChild(ReadElement());
    ++m_counts[PEERXML];
    if (m_tooDeep) {
        m_root.reset();
        return false;
    }
    return true;
}

bool CPeerFabric::ReadRoot() {
    if (!FindElem())
        return true;
    if (m_counts[PEERXML] != 0 || GetTagName() != "peerxml")
        return false;
    m_root = std::make_unique<CPeerXmlElement>(GetLineNumber());
    m_root->peerId = GetAttrib("peerid");
    m_root->reportedBy = GetAttrib("reported-by");
    ReadChildren(*m_root);
    ++m_counts[PEERXML];
    return true;
}

void CPeerFabric::ReadChildren(CFabricElement& element) {
    if (GetLevel() >= kMaxDepth) {
        // Deeper than any document the fabric writes: refused as a whole, without going on.
        if (!m_tooDeep) {
            ++m_errors;
            m_messages.push_back(
                StrFormat("Error: Elements nested deeper than %d levels on line %d.", kMaxDepth,
                          GetLineNumber()));
        }
        m_tooDeep = true;
        return;
    }
    IntoElem();
    while (FindElem() && !m_tooDeep)
        element.AddChild(ReadElement());
    OutOfElem();
}

std::unique_ptr<CFabricElement> CPeerFabric::ReadElement() {
    const std::string tag = GetTagName();
    const int line = GetLineNumber();
    for (const ReaderEntry& entry : kReaders) {
        if (tag != entry.name)
            continue;
        std::unique_ptr<CFabricElement> element;
        if (entry.read == nullptr) {
            element = ReadConfiguration(*this, line);
        } else {
            element = entry.read(*this, line);
            if (entry.children)
                ReadChildren(*element);
        }
        ++m_counts[entry.kind];
        return element;
    }
    ++m_warnings;
    m_messages.push_back(
        StrFormat("Warning: Ignoring unknown element %s on line %d.", tag.c_str(), line));
    return nullptr;
}

const std::string& BuildPeerXmlDocument(const std::string& peerId, const std::string& body,
                                        std::string& result) {
    return BuildPeerXmlDocument(peerId, std::string(), body, result);
}

std::string PeerXmlDocumentHead(const std::string& peerId, const std::string& customerId) {
    std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<!DOCTYPE peerfabric SYSTEM "
        "\"peerfbrc.dtd\">\r\n";
    if (!peerId.empty()) {
        head += "<peerxml peerid=\"" + EscapeXmlAttribute(peerId) + "\"";
        if (!customerId.empty())
            head += " custid=\"" + EscapeXmlAttribute(customerId) + "\"";
        head += ">\r\n";
    } else {
        head += "<peerxml>\r\n";
    }
    return head;
}

const std::string& BuildPeerXmlDocument(const std::string& peerId, const std::string& customerId,
                                        const std::string& body, std::string& result) {
    result = PeerXmlDocumentHead(peerId, customerId) + body + "</peerxml>\r\n";
    return result;
}

std::string RedactPasswords(std::string_view document) {
    // The attributes that hold secrets: passwords (of any prefix, "ftppassword" too), the SNMP
    // community, which grants access to a trap receiver, and shared secrets.
    static constexpr std::string_view kNames[] = {"password=", "community=", "secret="};
    std::string out(document);
    for (const std::string_view name : kNames) {
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + 1)) {
            const size_t open = at + name.size();
            if (open >= out.size() || (out[open] != '"' && out[open] != '\''))
                continue;
            const size_t close = out.find(out[open], open + 1);
            const size_t end = close == std::string::npos ? out.size() : close;
            out.replace(open + 1, end - open - 1, "***");
        }
    }
    return out;
}

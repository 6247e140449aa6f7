// Filling a call summary from a received peer document: the call summary elements' attributes
// go into the record's texts in the formats the tab lines carry.
#include "reports/CallSummary.h"

#include "platform/StrFormat.h"
#include "platform/markup/Markup.h"
#include "platform/markup/NumberText.h"

#include <cstdint>
#include <functional>

namespace {

using S = CCallSummary;
using NumberText::ReadInt;
using NumberText::ReadInt64;
using NumberText::ReadReal;

// Attribute readers of the current element, each in the format its field is shown in.
class Attributes {
public:
    explicit Attributes(const CMarkup& markup) : m_markup(markup) {}

    std::string Text(const char* name) const { return m_markup.GetAttrib(name); }
    int Int(const char* name) const { return ReadInt(Text(name)); }
    std::string IntText(const char* name) const { return StrFormat("%d", Int(name)); }
    std::string Int64Text(const char* name) const {
        return StrFormat("%lld", static_cast<long long>(ReadInt64(Text(name))));
    }
    std::string UIntText(const char* name) const {
        return StrFormat("%u", NumberText::ReadUInt32(Text(name)));
    }
    std::string RealText(const char* name) const {
        return StrFormat("%0.3f", ReadReal(Text(name)));
    }
    std::string SixDecimalsText(const char* name) const {
        return StrFormat("%f", ReadReal(Text(name)));
    }
    std::string BandwidthText(const char* name) const {
        return StrFormat("%6.2f", ReadReal(Text(name)));
    }

private:
    const CMarkup& m_markup;
};

// The fields one media stream's summary and details fill; kNone where the stream has none.
constexpr S::Field kNone = S::unused;

struct StreamFields {
    S::Field addr, port, codec, jitter, interval, lrfactor, lmos, crfactor, cmos, crtd, bandwidth,
        tos, score;
    S::Field packets, jitterLow, jitterHigh, intervalLow, intervalHigh, lost, early, late, payload,
        ssrc, delay, gapFill, onTime, rptJitter, rptLoss, duration;
};

constexpr StreamFields kSrcAudio = {S::srcAudioDestAddress,
                                    S::srcAudioDestPort,
                                    S::srcAudioFormat,
                                    S::srcAudioJitter,
                                    S::srcAudioInterval,
                                    S::srcAudioRFactor,
                                    S::srcAudioMos,
                                    S::srcAudioConversationalRFactor,
                                    S::srcAudioConversationalMos,
                                    S::srcAudioRoundTrip,
                                    S::srcAudioBandwidth,
                                    S::srcAudioTos,
                                    S::srcAudioScore,
                                    S::srcAudioPackets,
                                    S::srcAudioJitterLow,
                                    S::srcAudioJitterHigh,
                                    S::srcAudioIntervalLow,
                                    S::srcAudioIntervalHigh,
                                    S::srcAudioLost,
                                    S::srcAudioEarly,
                                    S::srcAudioLate,
                                    S::srcAudioPayloadSize,
                                    S::srcAudioSsrc,
                                    S::srcAudioNetworkDelay,
                                    S::srcAudioGapFill,
                                    S::srcAudioOnTimePlayout,
                                    S::srcAudioReportedJitter,
                                    S::srcAudioReportedLoss,
                                    S::srcAudioDuration};

constexpr StreamFields kDstAudio = {S::dstAudioDestAddress,
                                    S::dstAudioDestPort,
                                    S::dstAudioFormat,
                                    S::dstAudioJitter,
                                    S::dstAudioInterval,
                                    S::dstAudioRFactor,
                                    S::dstAudioMos,
                                    S::dstAudioConversationalRFactor,
                                    S::dstAudioConversationalMos,
                                    S::dstAudioRoundTrip,
                                    S::dstAudioBandwidth,
                                    S::dstAudioTos,
                                    S::dstAudioScore,
                                    S::dstAudioPackets,
                                    S::dstAudioJitterLow,
                                    S::dstAudioJitterHigh,
                                    S::dstAudioIntervalLow,
                                    S::dstAudioIntervalHigh,
                                    S::dstAudioLost,
                                    S::dstAudioEarly,
                                    S::dstAudioLate,
                                    S::dstAudioPayloadSize,
                                    S::dstAudioSsrc,
                                    S::dstAudioNetworkDelay,
                                    S::dstAudioGapFill,
                                    S::dstAudioOnTimePlayout,
                                    S::dstAudioReportedJitter,
                                    S::dstAudioReportedLoss,
                                    S::dstAudioDuration};

constexpr StreamFields kSrcVideo = {S::srcVideoDestAddress,
                                    S::srcVideoDestPort,
                                    S::srcVideoFormat,
                                    S::srcVideoJitter,
                                    S::srcVideoInterval,
                                    kNone,
                                    kNone,
                                    kNone,
                                    kNone,
                                    kNone,
                                    S::srcVideoBandwidth,
                                    S::srcVideoTos,
                                    S::srcVideoScore,
                                    S::srcVideoPackets,
                                    S::srcVideoJitterLow,
                                    S::srcVideoJitterHigh,
                                    S::srcVideoIntervalLow,
                                    S::srcVideoIntervalHigh,
                                    S::srcVideoLost,
                                    S::srcVideoEarly,
                                    S::srcVideoLate,
                                    S::srcVideoPayloadSize,
                                    S::srcVideoSsrc,
                                    kNone,
                                    kNone,
                                    kNone,
                                    S::srcVideoReportedJitter,
                                    S::srcVideoReportedLoss,
                                    S::srcVideoDuration};

constexpr StreamFields kDstVideo = {S::dstVideoDestAddress,
                                    S::dstVideoDestPort,
                                    S::dstVideoFormat,
                                    S::dstVideoJitter,
                                    S::dstVideoInterval,
                                    kNone,
                                    kNone,
                                    kNone,
                                    kNone,
                                    kNone,
                                    S::dstVideoBandwidth,
                                    S::dstVideoTos,
                                    S::dstVideoScore,
                                    S::dstVideoPackets,
                                    S::dstVideoJitterLow,
                                    S::dstVideoJitterHigh,
                                    S::dstVideoIntervalLow,
                                    S::dstVideoIntervalHigh,
                                    S::dstVideoLost,
                                    S::dstVideoEarly,
                                    S::dstVideoLate,
                                    S::dstVideoPayloadSize,
                                    S::dstVideoSsrc,
                                    kNone,
                                    kNone,
                                    kNone,
                                    S::dstVideoReportedJitter,
                                    S::dstVideoReportedLoss,
                                    S::dstVideoDuration};

// The stream a media summary describes: by its type (0 audio, 1 video) and side; data
// streams (and unknown types) have none.
const StreamFields* StreamOf(int type, bool source) {
    if (type == 0)
        return source ? &kSrcAudio : &kDstAudio;
    if (type == 1)
        return source ? &kSrcVideo : &kDstVideo;
    return nullptr;
}

void Set(S& s, S::Field field, std::string text) {
    if (field != kNone)
        s[field] = std::move(text);
}

void ReadCallSummary(S& s, const Attributes& a, const std::string& peerId) {
    s[S::duration] = FormatCallDuration(a.Int("duration"));
    s[S::startTime] = a.Text("start");
    s[S::endTime] = a.Text("end");
    s[S::result] = a.Text("result");
    s[S::errorCode] = a.IntText("errorcode");
    s[S::errorText] = a.Text("errortext");
    const int protocol = a.Int("protocol");
    s[S::protocol] = protocol == 0 ? "H.323" : protocol == 1 ? "SIP" : "UNK";
    s[S::sourceAddress] = a.Text("srcip");
    s[S::sourceId] = a.Text("srcid");
    s[S::destAddress] = a.Text("dstip");
    s[S::destId] = a.Text("dstid");
    s[S::callId] = a.Text("callid");
    s[S::confId] = a.Text("confid");
    s[S::reportedBy] = peerId;
    s[S::caller] = a.Text("caller");
    s[S::called] = a.Text("called");
    s[S::sourcePort] = a.IntText("srcport");
    s[S::destPort] = a.IntText("dstport");
    const int terminator = a.Int("terminator");
    s[S::terminator] = terminator == 0 ? "Source" : terminator == 1 ? "Destination" : "";
    s[S::score] = a.RealText("score");
}

void ReadCallDetail(S& s, const Attributes& a) {
    s[S::sourceMac] = a.Text("srcmac");
    s[S::sourceName] = a.Text("srcname");
    s[S::destMac] = a.Text("dstmac");
    s[S::destName] = a.Text("dstname");
    s[S::sourceCause] = a.IntText("srccause");
    s[S::destCause] = a.IntText("dstcause");
    s[S::signalScore] = a.RealText("signalscore");
    s[S::mediaScore] = a.RealText("mediascore");
}

void ReadMediaSummary(S& s, const Attributes& a, const StreamFields& f) {
    Set(s, f.addr, a.Text("addr"));
    Set(s, f.port, a.IntText("port"));
    Set(s, f.codec, a.Text("codecname"));
    Set(s, f.jitter, a.RealText("avgjitter"));
    Set(s, f.interval, a.RealText("avginterval"));
    Set(s, f.lrfactor, a.IntText("avglrfactor"));
    Set(s, f.lmos, a.RealText("avglmos"));
    Set(s, f.crfactor, a.IntText("avgcrfactor"));
    Set(s, f.cmos, a.RealText("avgcmos"));
    Set(s, f.crtd, a.IntText("crtd"));
    Set(s, f.bandwidth, a.BandwidthText("avgbandwidth"));
    // The document reader does not take the TOS byte: a received summary holds its default.
    Set(s, f.tos, StrFormat("%d", -1));
    Set(s, f.score, a.RealText("score"));
}

void ReadMediaDetail(S& s, const Attributes& a, const StreamFields& f) {
    Set(s, f.packets, a.IntText("packetsin"));
    Set(s, f.jitterLow, a.RealText("lowjitter"));
    Set(s, f.jitterHigh, a.RealText("highjitter"));
    Set(s, f.intervalLow, a.RealText("lowinterval"));
    Set(s, f.intervalHigh, a.RealText("highinterval"));
    Set(s, f.lost, a.IntText("packetslost"));
    Set(s, f.early, a.IntText("earlypackets"));
    Set(s, f.late, a.IntText("latepackets"));
    Set(s, f.payload, a.IntText("payloadsize"));
    Set(s, f.ssrc, a.UIntText("ssrc"));
    Set(s, f.delay, a.SixDecimalsText("receivedelay"));
    Set(s, f.gapFill, a.SixDecimalsText("gapfill"));
    Set(s, f.onTime, a.SixDecimalsText("ontimeplayout"));
    Set(s, f.rptJitter, a.RealText("rptjitter"));
    Set(s, f.rptLoss, a.IntText("rptloss"));
    Set(s, f.duration, a.Int64Text("duration"));
}

// The children of a media summary at the markup's level: every media detail fills the stream.
void ReadMediaDetails(S& s, CMarkup& markup, const StreamFields* stream) {
    markup.IntoElem();
    while (markup.FindElem("mediadetail")) {
        if (stream != nullptr)
            ReadMediaDetail(s, Attributes(markup), *stream);
    }
    markup.OutOfElem();
}

// The children of a call summary at the markup's level.
void ReadCallChildren(S& s, CMarkup& markup) {
    markup.IntoElem();
    while (markup.FindElem()) {
        const std::string tag = markup.GetTagName();
        const Attributes a(markup);
        if (tag == "calldetail") {
            ReadCallDetail(s, a);
        } else if (tag == "npr") {
            const std::string direction = a.Text("direction");
            s.directionIn = direction == "in";
            s.directionOut = direction == "out";
        } else if (tag == "mediasummary") {
            const StreamFields* stream = StreamOf(a.Int("type"), a.Text("issrc") == "y");
            if (stream != nullptr)
                ReadMediaSummary(s, a, *stream);
            ReadMediaDetails(s, markup, stream);
        }
    }
    markup.OutOfElem();
}

} // namespace

void CCallSummary::FromXml(const std::string& document) {
    CMarkup markup;
    if (!markup.SetDoc(document) || !markup.FindElem() || markup.GetTagName() != "peerxml")
        return;
    const std::string peerId = markup.GetAttrib("peerid");
    markup.IntoElem();
    while (markup.FindElem("callsummary")) {
        ReadCallSummary(*this, Attributes(markup), peerId);
        ReadCallChildren(*this, markup);
    }
    markup.OutOfElem();
}

int CCallSummary::ReadXmlCalls(const std::string& document,
                               const std::function<void(CCallSummary&)>& take) {
    CMarkup markup;
    if (!markup.SetDoc(document) || !markup.FindElem() || markup.GetTagName() != "peerxml")
        return 0;
    const std::string peerId = markup.GetAttrib("peerid");
    int count = 0;
    markup.IntoElem();
    while (markup.FindElem("callsummary")) {
        CCallSummary call;
        ReadCallSummary(call, Attributes(markup), peerId);
        ReadCallChildren(call, markup);
        take(call);
        ++count;
    }
    markup.OutOfElem();
    return count;
}

std::string& CCallSummary::XmlToTabText(const std::string& document, std::string& out) {
    FromXml(document);
    return FormatTabText(out, 2);
}

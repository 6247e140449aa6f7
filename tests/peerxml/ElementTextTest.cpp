#include "peerxml/CallSummaryElements.h"
#include "peerxml/ConfigurationElements.h"
#include "peerxml/ControlElements.h"
#include "peerxml/EventElements.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/TestElements.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Builder = std::function<std::unique_ptr<CFabricElement>()>;

template <class T>
std::unique_ptr<T> With(std::function<void(T&)> fill) {
    auto element = std::make_unique<T>();
    fill(*element);
    return element;
}

// One element of each class that the reader knows, with its fields set to values other than
// the defaults (containers with a child, so that both the start and end tags are written).
const std::pair<const char*, Builder> kElements[] = {
    {"status",
     [] {
         return With<CStatusElement>([](auto& e) {
             e.name = "probe \"a\" <1>&";
             e.addr = "127.0.0.1";
             e.port = 5060;
             e.status = 2;
             e.type = 3;
             e.lifespan = 4;
             e.mode = 5;
             e.privacy = 6;
             e.calls = 7;
             e.max = 8;
         });
     }},
    {"callstatus",
     [] {
         return With<CCallStatusElement>([](auto& e) {
             e.mode = 3;
             e.depth = 2;
             e.frequency = 30;
         });
     }},
    {"callsummary",
     [] {
         auto call = With<CCallSummaryElement>([](auto& e) {
             e.protocol = 1;
             e.start = "2026-12-17 08:00:00";
             e.end = "2026-12-17 08:01:00";
             e.duration = 60;
             e.type = 3;
             e.terminator = 1;
             e.result = "Passed";
             e.resultcode = 7;
             e.errorcode = 0;
             e.errortext = "line\r\nbreak\ttab";
             e.watch = true;
             e.test = true;
             e.srcip = "127.0.0.1";
             e.srcport = 5061;
             e.srcid = "alice";
             e.dstip = "127.0.0.2";
             e.dstport = 5070;
             e.dstid = "bob";
             e.callid = "1-2@127.0.0.1";
             e.confid = "c";
             e.publisher = "p1";
             e.score = 4.25;
             e.caller = "Alice";
             e.called = "Bob";
         });
         call->AddChild(std::make_unique<CCallDetailElement>());
         return std::unique_ptr<CFabricElement>(std::move(call));
     }},
    {"calldetail",
     [] {
         return With<CCallDetailElement>([](auto& e) {
             e.srcmac = "00:11";
             e.srcname = "A";
             e.srcdesc = "ua";
             e.dstmac = "22:33";
             e.dstname = "B";
             e.dstdesc = "ub";
             e.connected = 1;
             e.totaltime = 2;
             e.responsetime = 3;
             e.alerttime = 4;
             e.answertime = 5;
             e.teardowntime = 6;
             e.avgtrans = 7;
             e.netlatency = 8;
             e.totalbytes = 9;
             e.mediabytes = 10;
             e.totalpackets = 11;
             e.mediapackets = 12;
             e.lostpackets = 13;
             e.signalscore = 1.5;
             e.mediascore = 2.5;
             e.srccause = 16;
             e.dstcause = 17;
             e.srclan = "10.0.0.1";
             e.dstlan = "10.0.0.2";
         });
     }},
    {"mediasummary",
     [] {
         auto media = With<CMediaSummaryElement>([](auto& e) {
             e.type = 0;
             e.addr = "127.0.0.1";
             e.port = 6000;
             e.codecid = 8;
             e.codecname = "G.711 A-law";
             e.interval = 20;
             e.avgjitter = 1.125;
             e.avginterval = 20.5;
             e.avglmos = 4.1;
             e.avglrfactor = 90;
             e.avgcmos = 4.05;
             e.avgcrfactor = 88;
             e.crtd = 12;
             e.avgbandwidth = 87.2;
             e.score = 3.5;
             e.issrc = true;
             e.tos = 184;
             e.lanaddr = "10.1.1.1";
             e.lanport = 7000;
         });
         media->AddChild(std::make_unique<CMediaDetailElement>());
         return std::unique_ptr<CFabricElement>(std::move(media));
     }},
    {"mediadetail",
     [] {
         return With<CMediaDetailElement>([](auto& e) {
             e.macaddr = "00:aa";
             e.lowjitter = 0.5;
             e.highjitter = 3.25;
             e.rptjitter = 1;
             e.lowinterval = 19.9;
             e.highinterval = 20.1;
             e.packetsin = 500;
             e.packetslost = 3;
             e.rptloss = 2;
             e.totalbytes = 100000;
             e.mediabytes = 80000;
             e.duration = 10000000;
             e.dtmfin = "12#";
             e.dtmfout = "*";
             e.earlypackets = 1;
             e.latepackets = 2;
             e.payloadsize = 240;
             e.ssrc = 4000000000u;
             e.receivedelay = 1.5;
             e.gapfill = 2.5;
             e.ontimeplayout = 3.5;
         });
     }},
    {"rtcp",
     [] {
         auto rtcp = With<CRTCPElement>([](auto& e) {
             e.addr = "127.0.0.1";
             e.port = 6001;
             e.macaddr = "00:bb";
         });
         rtcp->AddChild(std::make_unique<CRTCPReportElement>());
         return std::unique_ptr<CFabricElement>(std::move(rtcp));
     }},
    {"rpt",
     [] {
         return With<CRTCPReportElement>([](auto& e) {
             e.ssrc = 3000000000u;
             e.type = 0;
             e.sr = 5;
             e.rr = 6;
             e.loss = {1, 2, 3, 0.5, "t3", "t1"};
             e.lost = 4;
             e.jitter = {5, 6, 7, 4.5, "t7", "t5"};
             e.sendssrc = 12;
             e.sendpkts = 5000000000LL;
             e.sendbytes = 6000000000LL;
         });
     }},
    {"error",
     [] {
         return With<CErrorSummaryElement>([](auto& e) {
             e.side = 1;
             e.errorcode = 404;
             e.errortext = "Not Found";
         });
     }},
    {"watch",
     [] {
         return With<CWatchSummaryElement>([](auto& e) {
             e.trigger = "From";
             e.value = "alice";
             e.foundin = "INVITE";
             e.timestamp = "now";
         });
     }},
    {"alert",
     [] {
         return With<CAlertEventElement>([](auto& e) {
             e.component = 1;
             e.metric = 2;
             e.source = 3;
             e.timestamp = "t";
             e.duration = 9;
             e.value = 1.25;
             e.threshold = 1;
             e.callid = "c1";
             e.text = "jitter";
         });
     }},
    {"alarm",
     [] {
         return With<CAlarmEventElement>([](auto& e) {
             e.component = 4;
             e.metric = 5;
             e.source = 6;
             e.timestamp = "t";
             e.duration = 10;
             e.value = 9.5;
             e.threshold = 8;
             e.callid = "c2";
             e.text = "loss";
         });
     }},
    {"sitesummary",
     [] {
         return With<CSiteSummaryElement>([](auto& e) {
             // A round trip of more than 71 minutes is past 32 bits of microseconds.
             e.rtd = 5000000000;
             e.rca = 2;
             e.rcc = 3;
             e.cac = 4;
             e.lst = 1700000000;
             e.lct = 1700000001;
             e.ldt = 1700000002;
             e.tcl = 5;
             e.hwm = 6;
         });
     }},
    {"snmp",
     [] {
         auto snmp = With<CSNMPElement>([](auto& e) {
             e.community = "private";
             e.address = "127.0.0.1";
             e.port = 16200;
         });
         snmp->AddChild(std::make_unique<CSNMPAlertElement>());
         snmp->AddChild(std::make_unique<CSNMPAlarmElement>());
         return std::unique_ptr<CFabricElement>(std::move(snmp));
     }},
    {"alerts", [] { return std::make_unique<CSNMPAlertElement>(); }},
    {"alarms", [] { return std::make_unique<CSNMPAlarmElement>(); }},
    {"othermedia", [] { return With<COtherMediaElement>([](auto& e) { e.alarms = true; }); }},
    {"events",
     [] {
         auto events = std::make_unique<CEventsElement>();
         events->AddChild(With<CEventElement>([](auto& e) {
             e.type = "audio.jitter";
             e.alarm = 5;
         }));
         return std::unique_ptr<CFabricElement>(std::move(events));
     }},
    {"event",
     [] {
         return With<CEventElement>([](auto& e) {
             e.type = "audio.loss";
             e.alert = 1.5;
             e.alarm = 3;
         });
     }},
    {"watches",
     [] {
         auto watches = std::make_unique<CWatchesElement>();
         watches->AddChild(With<CSetWatchElement>([](auto& e) { e.value = "From=alice"; }));
         return std::unique_ptr<CFabricElement>(std::move(watches));
     }},
    {"setwatch", [] { return With<CSetWatchElement>([](auto& e) { e.value = "To=<bob>"; }); }},
    {"source",
     [] {
         return With<CSourceElement>([](auto& e) {
             e.address = "127.0.0.1";
             e.port = 5060;
         });
     }},
    {"destination",
     [] {
         return With<CDestinationElement>([](auto& e) {
             e.address = "127.0.0.2";
             e.port = 5070;
         });
     }},
    {"npr", [] { return With<CNPRElement>([](auto& e) { e.direction = "in"; }); }},
    {"configuration",
     [] {
         return With<CConfigurationElement>([](auto& e) {
             e.publicAddresses = {"192.0.2.1"};
             e.privateAddresses = {"10.0.0.1", "10.0.0.2"};
             e.testPoints = {"127.0.0.1"};
             e.AddMapping("10.0.0.1", "192.0.2.1", 1);
             e.maxcalls = 50;
         });
     }},
    {"probeconfig",
     [] {
         return With<CProbeConfigElement>([](auto& e) {
             e.reconnect = 30;
             e.gmttime = false;
         });
     }},
    {"update",
     [] {
         return With<CUpdateElement>([](auto& e) {
             e.SetFiles("a.zip,b.zip");
             e.verb = "get";
         });
     }},
    {"ftpsettings",
     [] {
         return With<CFtpSettingsElement>([](auto& e) {
             e.server = "127.0.0.1";
             e.port = 21;
             e.username = "probe";
         });
     }},
    {"capture",
     [] {
         return With<CCaptureElement>([](auto& e) {
             e.prefix = "cap";
             e.userid = true;
             e.timedcapture = true;
             e.duration = 60;
             e.size = 100;
             e.pcap = true;
         });
     }},
    {"standby",
     [] {
         return With<CStandbyElement>([](auto& e) {
             e.prefix = "sb";
             e.probeid = true;
             e.limitsize = true;
             e.size = 10;
             e.chunksize = 5;
         });
     }},
    {"testplan",
     [] {
         auto plan = With<CTestPlanElement>([](auto& e) {
             e.description = "d";
             e.senderid = "s1";
             e.sendername = "S";
             e.senderaddress = "127.0.0.1";
             e.senderport = 6000;
             e.receiverid = "r1";
             e.receivername = "R";
             e.receiveraddress = "127.0.0.2";
             e.receiverport = 6002;
         });
         plan->AddChild(std::make_unique<CNetLatTestElement>());
         return std::unique_ptr<CFabricElement>(std::move(plan));
     }},
    {"netlat",
     [] {
         return With<CNetLatTestElement>([](auto& e) {
             e.id = "t1";
             e.description = "lat";
             e.packets = 50;
             e.packetinterval = 20;
             e.testinterval = 60;
             e.testiterations = 3;
             e.tos = 184;
             e.payloadtype = 0;
             e.payloadsize = 160;
             e.startsequence = 65000;
             e.ssrc = 4294967295u;
             e.starttime = 1;
         });
     }},
    {"testresult",
     [] {
         return With<CTestResultElement>([](auto& e) {
             e.id = "t1";
             e.success = true;
             e.lowlatency = 0.001;
             e.highlatency = 0.01;
             e.avglatency = 0.005;
             e.lowjitter = 0;
             e.highjitter = 1;
             e.avgjitter = 0.5;
             e.receivedpackets = 50;
             e.rtd = 0.002;
             e.complete = true;
         });
     }},
};

class ElementTextTest : public testing::TestWithParam<std::pair<const char*, Builder>> {};

} // namespace

// Each element read back from the document it wrote writes the same text again.
TEST_P(ElementTextTest, ReadsBackToTheSameText) {
    const auto& [name, build] = GetParam();
    std::unique_ptr<CFabricElement> element = build();
    EXPECT_STREQ(element->GetElementName(), name);
    const std::string written = element->ToXml();
    std::string document;
    BuildPeerXmlDocument("p1", written, document);

    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(document)) << document;
    ASSERT_NE(reader.GetRoot(), nullptr);
    EXPECT_EQ(reader.GetWarningCount(), 0) << document;
    CFabricElement::Position position;
    CFabricElement* read = reader.GetRoot()->GetFirstChild(position);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetElementName(), name);
    EXPECT_EQ(read->ToXml(), written);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, ElementTextTest, testing::ValuesIn(kElements),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(ElementText, UnsetFieldsAreWrittenAsTheirDefaults) {
    CCallSummaryElement call;
    EXPECT_EQ(call.ToXml(),
              "  <callsummary protocol=\"-1\" start=\"\" end=\"\" duration=\"-1\" type=\"-1\" "
              "terminator=\"-1\" result=\"\" resultcode=\"-1\" errorcode=\"-1\" errortext=\"\" "
              "watch=\"n\" test=\"n\" srcip=\"\" srcport=\"-1\" srcid=\"\" dstip=\"\" "
              "dstport=\"-1\" dstid=\"\" callid=\"\" confid=\"\" publisher=\"\" "
              "score=\"-1.000\" caller=\"\" called=\"\" />\r\n");
    CAlertEventElement alert;
    EXPECT_NE(alert.ToXml().find(" value=\"-1.00\" threshold=\"-1.00\""), std::string::npos);
    CRTCPReportElement report;
    EXPECT_NE(report.ToXml().find(" ssrc=\"4294967295\" type=\"-1\""), std::string::npos);
}

TEST(ElementText, ContainersCloseOnTheirOwnLineOnlyWithChildren) {
    CCallSummaryElement call;
    EXPECT_EQ(call.ToXml().substr(call.ToXml().size() - 5), " />\r\n");
    call.AddChild(std::make_unique<CCallDetailElement>());
    const std::string text = call.ToXml();
    EXPECT_NE(text.find("\">\r\n    <calldetail"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 16), "</callsummary>\r\n");

    CRTCPElement rtcp;
    EXPECT_EQ(rtcp.ToXml(), "    <rtcp addr=\"\" port=\"-1\" macaddr=\"\">\r\n    </rtcp>\r\n");
    CPeerXmlElement root;
    root.peerId = "p1";
    EXPECT_EQ(root.ToXml(), "<peerxml />\r\n");
    CEventsElement events;
    EXPECT_EQ(events.ToXml(), "  <events>\r\n  </events>\r\n");
}

TEST(ElementText, FixedFormsOfTheControlElements) {
    CEventElement event;
    event.type = "audio.jitter";
    event.alarm = 5;
    EXPECT_EQ(event.ToXml(), "    <event type=\"audio.jitter\" alarm=\"5.00\"/>\r\n");
    CConfigurationElement configuration;
    EXPECT_EQ(configuration.ToXml(), "  <configuration>\r\n    <configure maxcalls=\"10\" />\r\n"
                                     "  </configuration>\r\n");
    CUpdateElement update;
    update.SetFiles("a.zip,b.zip;c.zip");
    ASSERT_EQ(update.files.size(), 2u);
    EXPECT_EQ(update.files[1], "b.zip;c.zip");
    update.verb = "GET";
    update.ToXml();
    EXPECT_EQ(update.verb, "get");
    CCallStatusElement status;
    status.mode = 7;
    EXPECT_EQ(status.ToXml(), "  <callstatus mode=\"\" depth=\"\" />\r\n");
}

// The password is held but never leaves in a document.
TEST(ElementText, FtpPasswordIsNeverWritten) {
    CFtpSettingsElement ftp;
    ftp.server = "127.0.0.1";
    ftp.username = "probe";
    ftp.password = "s3cret";
    EXPECT_EQ(ftp.ToXml().find("s3cret"), std::string::npos);
    EXPECT_EQ(RedactPasswords("<a password=\"s3cret\" b='x' c password='two'/>"),
              "<a password=\"***\" b='x' c password='***'/>");
}

// The other secrets a document may carry are blanked for logs and traces as passwords are.
TEST(ElementText, CommunityAndSecretAttributesAreRedacted) {
    EXPECT_EQ(RedactPasswords("<snmp community=\"private-c\" /><k secret='s' ftppassword=\"p\"/>"),
              "<snmp community=\"***\" /><k secret='***' ftppassword=\"***\"/>");
    EXPECT_EQ(RedactPasswords("<status name=\"community\" />"), "<status name=\"community\" />");
}

// A value from a packet cannot add elements to the document it is written into.
TEST(ElementText, MarkupInValuesStaysData) {
    CCallSummaryElement call;
    call.srcid = "\"/><callsummary terminator=\"1\" duration=\"9\"/><x a=\"";
    std::string document;
    BuildPeerXmlDocument("", call.ToXml(), document);
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(document));
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLSUMMARY), 1);
    CFabricElement::Position position;
    auto* read = dynamic_cast<CCallSummaryElement*>(reader.GetRoot()->GetFirstChild(position));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->srcid, call.srcid);
}

TEST(ElementTree, DeletingARootDeletesEveryElementOnce) {
    const int64_t before = ReadCounter(InstanceCounter::FabricElementsDeleted);
    {
        CPeerXmlElement root;
        auto call = std::make_unique<CCallSummaryElement>();
        auto media = std::make_unique<CMediaSummaryElement>();
        media->AddChild(std::make_unique<CMediaDetailElement>());
        call->AddChild(std::move(media));
        call->AddChild(std::make_unique<CCallDetailElement>());
        root.AddChild(std::move(call));
        EXPECT_EQ(root.AddChild(nullptr), 0);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::FabricElementsDeleted) - before, 5);
    CPeerXmlElement empty;
    CFabricElement::Position position = CFabricElement::kNoPosition;
    EXPECT_EQ(empty.GetFirstChild(position), nullptr);
    EXPECT_EQ(empty.GetNextChild(position), nullptr);
}

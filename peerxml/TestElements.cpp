#include "peerxml/TestElements.h"

#include "peerxml/XmlText.h"

using namespace XmlText;

const std::string& CTestPlanElement::ToXml() {
    std::string line = "  <testplan";
    Text(line, "description", description);
    Text(line, "senderid", senderid);
    Text(line, "sendername", sendername);
    Text(line, "senderaddress", senderaddress);
    Int(line, "senderport", senderport);
    Text(line, "receiverid", receiverid);
    Text(line, "receivername", receivername);
    Text(line, "receiveraddress", receiveraddress);
    Int(line, "receiverport", receiverport);
    return WriteContainer(std::move(line), "</testplan>");
}

const std::string& CNetLatTestElement::ToXml() {
    m_xml = "      <netlat";
    Text(m_xml, "id", id);
    Text(m_xml, "description", description);
    Int(m_xml, "packets", packets);
    Int(m_xml, "packetinterval", packetinterval);
    Int(m_xml, "testinterval", testinterval);
    Int(m_xml, "testiterations", testiterations);
    Int(m_xml, "tos", tos);
    Int(m_xml, "payloadtype", payloadtype);
    Int(m_xml, "payloadsize", payloadsize);
    Int(m_xml, "startsequence", startsequence);
    UInt(m_xml, "ssrc", ssrc);
    Int(m_xml, "starttime", starttime);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CTestResultElement::ToXml() {
    m_xml = "    <testresult";
    Text(m_xml, "id", id);
    TrueFalse(m_xml, "success", success);
    Real(m_xml, "lowlatency", lowlatency, 6);
    Real(m_xml, "highlatency", highlatency, 6);
    Real(m_xml, "avglatency", avglatency, 6);
    Real(m_xml, "lowjitter", lowjitter, 6);
    Real(m_xml, "highjitter", highjitter, 6);
    Real(m_xml, "avgjitter", avgjitter, 6);
    Int(m_xml, "receivedpackets", receivedpackets);
    Real(m_xml, "rtd", rtd, 6);
    TrueFalse(m_xml, "complete", complete);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

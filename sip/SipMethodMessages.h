#pragma once

#include "sip/SipMessage.h"

// The messages of each method. They differ only in their method id, except INVITE, which also
// reads whether reliable provisional responses are required or supported.

class CAckMessage : public CSipMessage {
public:
    CAckMessage() : CSipMessage(METHOD_ACK) {}
};

class CByeMessage : public CSipMessage {
public:
    CByeMessage() : CSipMessage(METHOD_BYE) {}
};

class CCancelMessage : public CSipMessage {
public:
    CCancelMessage() : CSipMessage(METHOD_CANCEL) {}
};

class CUpdateMessage : public CSipMessage {
public:
    CUpdateMessage() : CSipMessage(METHOD_UPDATE) {}
};

class CInfoMessage : public CSipMessage {
public:
    CInfoMessage() : CSipMessage(METHOD_INFO) {}
};

class CNotifyMessage : public CSipMessage {
public:
    CNotifyMessage() : CSipMessage(METHOD_NOTIFY) {}
};

class COptionsMessage : public CSipMessage {
public:
    COptionsMessage() : CSipMessage(METHOD_OPTIONS) {}
};

class CReferMessage : public CSipMessage {
public:
    CReferMessage() : CSipMessage(METHOD_REFER) {}
};

class CRegisterMessage : public CSipMessage {
public:
    CRegisterMessage() : CSipMessage(METHOD_REGISTER) {}
};

class CSubscribeMessage : public CSipMessage {
public:
    CSubscribeMessage() : CSipMessage(METHOD_SUBSCRIBE) {}
};

class CMessageMessage : public CSipMessage {
public:
    CMessageMessage() : CSipMessage(METHOD_MESSAGE) {}
};

class CPrAckMessage : public CSipMessage {
public:
    CPrAckMessage() : CSipMessage(METHOD_PRACK) {}
};

class CCometMessage : public CSipMessage {
public:
    CCometMessage() : CSipMessage(METHOD_COMET) {}
};

class CInviteMessage : public CSipMessage {
public:
    CInviteMessage() : CSipMessage(METHOD_INVITE) {}
    bool Parse() override;
    // The first option tag of the first Require line is "100rel".
    bool IsReliableRequired() const { return m_reliableRequired; }
    // Not required, and the first option tag of the first Supported line is "100rel" (Supported
    // lines are validated only at level 4).
    bool IsReliableSupported() const { return m_reliableSupported; }

private:
    bool m_reliableRequired = false;
    bool m_reliableSupported = false;
};

// A new, empty message of the class of `method`; null for ids without a class (0, 15, others).
std::unique_ptr<CSipMessage> CreateSipMessage(int method);

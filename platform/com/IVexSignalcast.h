#pragma once

#include "platform/com/ComTypes.h"

// The interface of the trap generator Signalcast (libsignalcast.so), the one thing a client
// needs of it: create an object of CLSID_VexSignalcast through platform/com, set the trap's
// properties, add variable bindings and send the trap as SNMPv1 or SNMPv2c.
//
// Texts are UTF-8; a null text counts as an empty one. Every member returns S_OK on success.
// A text that cannot be encoded faithfully gives E_INVALIDARG and changes nothing; a trap that
// could not be sent (no destination, broadcast destination, unresolvable host, refused by the
// system) gives E_FAIL. ErrorText() then says why, in words fit for the log.
//
// It lives here, below both of its sides: the probe's trap thread (media/) is its client, the
// library (trapgen/) implements it, and neither links the other.
class IVexSignalcast : public IUnknown {
public:
    // Default "public"; the empty text is sent as an empty community.
    virtual HRESULT put_Community(const char* community) = 0;
    // A dotted IPv4 address or a host name; no default, and never a broadcast address.
    virtual HRESULT put_DestinationIP(const char* destination) = 0;
    // Default 162.
    virtual HRESULT put_DestinationPort(int32_t port) = 0;
    // Default 6 (enterprise-specific).
    virtual HRESULT put_GenericType(int16_t type) = 0;
    // Default 1.
    virtual HRESULT put_SpecificType(int32_t type) = 0;
    // Used by SendV2cTrap; default the calendar time in seconds at creation.
    virtual HRESULT put_RequestId(int32_t id) = 0;
    // Hundredths of a second since the sender started (sysUpTime); default the hosting
    // process's own age when the object is made.
    virtual HRESULT put_TimeStamp(int32_t hundredths) = 0;
    // The enterprise (dotted decimal), default 1.3.6.1.4.1.32473.
    virtual HRESULT put_SendersOID(const char* oid) = 0;
    // The agent address of SNMPv1 traps (dotted IPv4), default this host's first address.
    virtual HRESULT put_SendersIP(const char* address) = 0;

    // Each appends one binding; the bindings go out in the order they were added.
    virtual HRESULT AddStringVarbind(const char* oid, const char* value) = 0;
    // The empty text is the address 0.0.0.0 ("no address").
    virtual HRESULT AddIpAddressVarbind(const char* oid, const char* value) = 0;
    virtual HRESULT AddOidVarbind(const char* oid, const char* value) = 0;
    // The bytes in hexadecimal after the first "x" ("0x0A1B").
    virtual HRESULT AddOctetVarbind(const char* oid, const char* value) = 0;
    virtual HRESULT AddCounterVarbind(const char* oid, int32_t value) = 0;
    virtual HRESULT AddGaugeVarbind(const char* oid, int32_t value) = 0;
    virtual HRESULT AddIntegerVarbind(const char* oid, int32_t value) = 0;
    virtual HRESULT AddTimetickVarbind(const char* oid, int32_t value) = 0;

    // Builds the trap from the properties as they stand and sends it in one datagram. The
    // bindings stay, so a second send carries them again.
    virtual HRESULT SendV1Trap() = 0;
    virtual HRESULT SendV2cTrap() = 0;

    // Why the last member that failed did so; valid until the next call on the object.
    virtual const char* ErrorText() = 0;

protected:
    ~IVexSignalcast() = default;
};

inline constexpr Guid CLSID_VexSignalcast = MakeGuid("{658CC640-0D49-48A5-94CA-EDAB3CF3A77E}");
inline constexpr Guid IID_IVexSignalcast = MakeGuid("{FC9C6239-EEFE-42E4-A606-865BDC9318B7}");

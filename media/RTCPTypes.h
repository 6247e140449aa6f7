#pragma once

// RTCP packet types (RFC 3550, RFC 2032 for FIR and NACK, RFC 3611 for XR).
enum RtcpType : int {
    RTCP_FIR = 192,
    RTCP_NACK = 193,
    RTCP_SR = 200,
    RTCP_RR = 201,
    RTCP_SDES = 202,
    RTCP_BYE = 203,
    RTCP_APP = 204,
    RTCP_XR = 207,
};

#include "sip/SipTypes.h"

#include <array>

namespace {

constexpr std::array<const char*, LINE_END_OF_RULES> kLineTypeNames = {
    "Unknown",
    "Accept",
    "Accept-Encoding",
    "Accept-Language",
    "Acme-Call-ID",
    "Alert-Info",
    "Allow",
    "Allow-Events",
    "Annonymity",
    "Authentication-Info",
    "Authorization",
    "Call-ID",
    "Call-Info",
    "Contact",
    "Content-Disposition",
    "Content-Encoding",
    "Content-Function",
    "Content-Language",
    "Content-Length",
    "Content-Type",
    "CSeq",
    "",
    "Date",
    "Encryption",
    "Error-Info",
    "Event",
    "Expires",
    "From",
    "Hide",
    "In-Reply-To",
    "Max-Forwards",
    "MIME-Version",
    "Min-Expires",
    "Min-SE",
    "Organization",
    "Priority",
    "Proxy-Authenticate",
    "Proxy-Authorization",
    "Proxy-Require",
    "RAck",
    "Record-Route",
    "Refer-To",
    "Referred-By",
    "Remote-Party-ID",
    "Reply-To",
    "Require",
    "Response-Key",
    "Retry-After",
    "Route",
    "RSeq",
    "Server",
    "Session-Expires",
    "Subject",
    "Supported",
    "Timestamp",
    "To",
    "Unsupported",
    "User-Agent",
    "Via",
    "Warning",
    "WWW-Authenticate",
    "Request Header",
    "Response Header",
    "Undefined",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

constexpr std::array<const char*, METHOD_UNDEFINED + 1> kMethodNames = {
    "Unknown", "ACK",   "BYE",      "CANCEL",    "UPDATE",  "INFO",  "INVITE", "NOTIFY",
    "OPTIONS", "REFER", "REGISTER", "SUBSCRIBE", "MESSAGE", "PRACK", "COMET",  "Undefined",
};

} // namespace

const char* GetLineTypeName(int lineType) {
    if (lineType < 0 || lineType >= static_cast<int>(kLineTypeNames.size()))
        return "";
    return kLineTypeNames[lineType];
}

const char* GetSipMethodName(int method) {
    if (method < 0 || method >= static_cast<int>(kMethodNames.size()))
        return kMethodNames[METHOD_UNDEFINED];
    return kMethodNames[method];
}

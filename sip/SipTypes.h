#pragma once

// The numbers that name SIP line classes, line kinds, methods and message kinds. Messages are
// searched by line type and the header rule table is keyed by it, so the values are fixed.

enum SipLineKind : int {
    LINE_KIND_OTHER = 0,    // other header, and the generic line
    LINE_KIND_GENERAL = 1,  // general header
    LINE_KIND_ENTITY = 2,   // entity header
    LINE_KIND_REQUEST = 3,  // request header and the request line
    LINE_KIND_RESPONSE = 4, // response header and the status line
    LINE_KIND_SDP = 5,      // session description line
};

enum SipLineType : int {
    LINE_UNKNOWN = 0,
    LINE_ACCEPT = 1,
    LINE_ACCEPT_ENCODING = 2,
    LINE_ACCEPT_LANGUAGE = 3,
    LINE_ACME_CALL_ID = 4,
    LINE_ALERT_INFO = 5,
    LINE_ALLOW = 6,
    LINE_ALLOW_EVENTS = 7,
    LINE_ANNONYMITY = 8, // named, but no class carries it
    LINE_AUTHENTICATION_INFO = 9,
    LINE_AUTHORIZATION = 10,
    LINE_CALL_ID = 11,
    LINE_CALL_INFO = 12,
    LINE_CONTACT = 13,
    LINE_CONTENT_DISPOSITION = 14,
    LINE_CONTENT_ENCODING = 15,
    LINE_CONTENT_FUNCTION = 16,
    LINE_CONTENT_LANGUAGE = 17,
    LINE_CONTENT_LENGTH = 18,
    LINE_CONTENT_TYPE = 19,
    LINE_CSEQ = 20,
    LINE_DATA = 21, // the message body
    LINE_DATE = 22,
    LINE_ENCRYPTION = 23,
    LINE_ERROR_INFO = 24,
    LINE_EVENT = 25,
    LINE_EXPIRES = 26,
    LINE_FROM = 27,
    LINE_HIDE = 28,
    LINE_IN_REPLY_TO = 29,
    LINE_MAX_FORWARDS = 30,
    LINE_MIME_VERSION = 31,
    LINE_MIN_EXPIRES = 32,
    LINE_MIN_SE = 33,
    LINE_ORGANIZATION = 34,
    LINE_PRIORITY = 35,
    LINE_PROXY_AUTHENTICATE = 36,
    LINE_PROXY_AUTHORIZATION = 37,
    LINE_PROXY_REQUIRE = 38,
    LINE_RACK = 39,
    LINE_RECORD_ROUTE = 40,
    LINE_REFER_TO = 41,
    LINE_REFERRED_BY = 42,
    LINE_REMOTE_PARTY_ID = 43, // named, but no class carries it
    LINE_REPLY_TO = 44,
    LINE_REQUIRE = 45,
    LINE_RESPONSE_KEY = 46,
    LINE_RETRY_AFTER = 47,
    LINE_ROUTE = 48,
    LINE_RSEQ = 49,
    LINE_SERVER = 50,
    LINE_SESSION_EXPIRES = 51,
    LINE_SUBJECT = 52,
    LINE_SUPPORTED = 53,
    LINE_TIMESTAMP = 54,
    LINE_TO = 55,
    LINE_UNSUPPORTED = 56,
    LINE_USER_AGENT = 57,
    LINE_VIA = 58,
    LINE_WARNING = 59,
    LINE_WWW_AUTHENTICATE = 60,
    LINE_REQUEST = 61,  // the request line
    LINE_RESPONSE = 62, // the status line
    LINE_SDP_UNDEFINED = 63,
    LINE_SDP_VERSION = 64,
    LINE_SDP_ORIGIN = 65,
    LINE_SDP_MEDIA = 66,
    LINE_SDP_NAME = 67,
    LINE_SDP_SESSION_INFO = 68,
    LINE_SDP_MEDIA_TITLE = 69,
    LINE_SDP_URI = 70,
    LINE_SDP_EMAIL = 71,
    LINE_SDP_PHONE = 72,
    LINE_SDP_SESSION_CONNECTION = 73,
    LINE_SDP_MEDIA_CONNECTION = 74,
    LINE_SDP_SESSION_BANDWIDTH = 75,
    LINE_SDP_MEDIA_BANDWIDTH = 76,
    LINE_SDP_SESSION_ENCRYPTION = 77,
    LINE_SDP_MEDIA_ENCRYPTION = 78,
    LINE_SDP_SESSION_ATTRIBUTE = 79,
    LINE_SDP_MEDIA_ATTRIBUTE = 80,
    LINE_SDP_TIME = 81,
    LINE_SDP_REPEAT_TIME = 82,
    LINE_SDP_TIME_ZONE = 83,
    LINE_END_OF_RULES = 84, // no further line type: ends the rule-table walks
};

enum SipMethod : int {
    METHOD_UNKNOWN = 0,
    METHOD_ACK = 1,
    METHOD_BYE = 2,
    METHOD_CANCEL = 3,
    METHOD_UPDATE = 4,
    METHOD_INFO = 5,
    METHOD_INVITE = 6,
    METHOD_NOTIFY = 7,
    METHOD_OPTIONS = 8,
    METHOD_REFER = 9,
    METHOD_REGISTER = 10,
    METHOD_SUBSCRIBE = 11,
    METHOD_MESSAGE = 12,
    METHOD_PRACK = 13,
    METHOD_COMET = 14,
    METHOD_UNDEFINED = 15,
};

enum SipMessageKind : int {
    MESSAGE_KIND_UNKNOWN = 0,
    MESSAGE_KIND_REQUEST = 1,
    MESSAGE_KIND_RESPONSE = 2,
    MESSAGE_KIND_UNDEFINED = 3,
};

// The header name of a line type as the rule checks print it ("Call-ID"); "" for the types
// without a name (the body and the SDP letters) and for numbers outside the table.
const char* GetLineTypeName(int lineType);

// The name of a method id ("INVITE"); "Undefined" for numbers outside the table.
const char* GetSipMethodName(int method);

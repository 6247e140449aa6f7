#pragma once

namespace asn1 {

// Results of the runtime's calls: 0 is success. The world's error message starts with the code
// as six characters ("ASN001"), then ": " and a text.
enum ErrorCode : int {
    kOk = 0,
    kTruncated = 1,       // the encoding ends before the value does
    kBadLength = 2,       // a length determinant that cannot be
    kBadChoiceIndex = 3,  // a root alternative number beyond the CHOICE
    kBadEnumIndex = 4,    // a root item number beyond the ENUMERATED
    kTooDeep = 5,         // nesting beyond the decoder's limit
    kTooLarge = 6,        // the value would need more memory than its budget
    kIntegerTooLarge = 7, // an INTEGER beyond 64 bits
    kBadExtension = 8,    // a known extension addition that does not decode in its wrapper
    kUnknownPdu = 9,      // a PDU number the world's module does not have
    kNotInitialized = 10, // a world used before Init
    kBadArgument = 11,    // null input or an unknown module or rule
    kBadObjectId = 12,    // encoded OBJECT IDENTIFIER that cannot be read
    kNoTrace = 13,        // printing without an open trace output
};

} // namespace asn1

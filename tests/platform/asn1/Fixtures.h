#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace asn1test {

// One PER message taken from a shared capture (tests/data/asn1/messages.txt).
struct CaptureMessage {
    std::string frame; // "<capture>:<frame number>"
    std::string id;    // frame and "#<n>" for the n-th message of the frame
    std::string pdu;   // "uuie", "ras" or "h245"
    std::vector<uint8_t> bytes;
};

std::vector<CaptureMessage> LoadCaptureMessages();

// tshark's values per frame and field (tests/data/asn1/expected.txt), '|' between occurrences.
std::map<std::string, std::map<std::string, std::string>> LoadExpectedFields();

std::vector<uint8_t> FromHex(const std::string& hex);

} // namespace asn1test

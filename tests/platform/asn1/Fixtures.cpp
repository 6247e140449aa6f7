#include "tests/platform/asn1/Fixtures.h"

#include "tests/kit/TestPaths.h"

#include <sstream>

namespace asn1test {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<CaptureMessage> LoadCaptureMessages() {
    std::vector<CaptureMessage> messages;
    std::istringstream in(testkit::ReadFile(testkit::TestData("asn1/messages.txt")));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CaptureMessage message;
        std::string hex;
        if (!(fields >> message.id >> message.pdu >> hex))
            continue;
        message.frame = message.id.substr(0, message.id.find('#'));
        message.bytes = FromHex(hex);
        messages.push_back(std::move(message));
    }
    return messages;
}

std::map<std::string, std::map<std::string, std::string>> LoadExpectedFields() {
    std::map<std::string, std::map<std::string, std::string>> expected;
    std::istringstream in(testkit::ReadFile(testkit::TestData("asn1/expected.txt")));
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find('\t');
        size_t b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        expected[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return expected;
}

} // namespace asn1test

#include "tests/kit/SippPorts.h"

namespace testkit {

namespace {

// The callee's and the caller's SIP ports, then media ports for both and room above them.
constexpr int kSipPorts = 4;
constexpr int kMediaPorts = 1101;

} // namespace

SippPorts::SippPorts() : m_range(kSipPorts + kMediaPorts) {}

std::string SippPorts::CaptureFilter() const {
    return "udp and (port " + std::to_string(Sip()) + " or port " + std::to_string(CallerSip()) +
           " or portrange " + std::to_string(Media()) + "-" + std::to_string(MediaLast()) + ")";
}

} // namespace testkit

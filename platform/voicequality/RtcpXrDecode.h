#pragma once

#include <cstdint>
#include <span>

struct VQmonXRVoIPMetrics;

namespace vqmon {

// Decodes the body of an RTCP XR VoIP-metrics block (RFC 3611 section 4.7: everything after
// the block header and SSRC). False, with `out` untouched, when the body is too short.
bool DecodeVoIPMetrics(std::span<const uint8_t> body, VQmonXRVoIPMetrics& out);

} // namespace vqmon

#pragma once

#include <cstddef>

// Widths, in characters, of the text columns of the call tables (peerxml/database/schema.sql):
// a text is cut to its column before it is bound, so a long value never costs the row.
namespace RowWidths {
inline constexpr size_t kResult = 64;
inline constexpr size_t kAddress = 64;
inline constexpr size_t kIdentity = 128;
inline constexpr size_t kCallId = 255;
inline constexpr size_t kConferenceId = 64;
inline constexpr size_t kReportedBy = 64;
inline constexpr size_t kMac = 32;
inline constexpr size_t kName = 32;
inline constexpr size_t kCodec = 64;
inline constexpr size_t kDtmf = 64;
} // namespace RowWidths

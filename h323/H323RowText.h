#pragma once

#include <string>

class CPacketRow;
class CVoIPCall;

// The detail text of a stored packet row of an H.323 call or registration, chosen by the row's
// layer code: RASDetailText, H323DetailText or H245DetailText with the row's addresses, ports,
// bytes, code and capture time. False, with `out` left alone, for a row of any other layer.
bool H323RowDetailText(const CVoIPCall* call, const CPacketRow& row, std::string& out, int header);

#pragma once

#include <string>

class CAPO;
class CPacket;

// The protocol faults of the H.323 analyzers: a connection event (`warning` false) or a counted
// warning of the layer `code` (7000 call signalling, 8000 H.245, 6000 RAS) about the flow's
// conversation at the packet's capture time. Each one counts as a protocol fault.
void ReportH323Fault(int code, const CAPO& flow, const CPacket& packet, const std::string& text,
                     bool warning);

// "Program Error %d - ..." of the analyzers' entry guards, with the line that the packet is
// ignored; false when the flow is not of `flowType` or a guard of every layer fails.
bool PassesH323Guards(int code, const CPacket* packet, const CAPO* flow, int flowType);

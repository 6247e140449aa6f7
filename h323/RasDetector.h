#pragma once

class CAPO;

// Whether a datagram of a flow of unknown type is H.225.0 RAS: it must decode through
// RasDecodeWorld as a complete RasMessage of exactly its length, of a kind that only RAS sends
// (the gatekeeper and registration kinds with an H.225.0 protocolIdentifier). A RAS datagram
// types the flow (FLOW_RAS) and raises its RAS run; any other resets the run. Obeys "Analyze
// H.323" and "Low Port Limit". 1 when the flow is (now) RAS, else 0. The capture layer's RAS
// detector (SetRASDetector); runs on the IP thread.
int IsRasFlow(CAPO* flow, const unsigned char* payload, int length);

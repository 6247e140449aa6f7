#pragma once

#include <cstddef>

class CAPO;
class CPacket;

// The Skinny layer: takes the in-order bytes of a Skinny flow (a phone's connection to its call
// manager on port 2000), decodes every whole message in them, follows the phone's calls as
// CSkinnyCall objects (off hook to on hook: states, phase times, parties, media keys) and stores
// each message into its call as a packet row (type 20000) named after the message.
//
// A message cut off by the end of a segment waits in the flow for the rest of its bytes (at
// most kSkinnyMaxPendingBytes); a length that no message can have puts the stream out of step:
// the rest of the bytes are stored as one unnamed row and the stream starts over with the next
// segment.
//
// Returns 1 (keep the flow: it carries the phone's stream and its half message) once the bytes
// framed as Skinny or a call took them, 0 for bytes that are neither, and 0 after a program
// error report for a null packet or flow, a flow without packet parameters or a flow that is
// not of the Skinny type. Runs on the IP thread only.
short SkinnyLayer(CPacket* packet, CAPO* flow);

// Installs SkinnyLayer as the TCP layer's entry for Skinny flows.
void InstallSkinnyLayer();

// The longest message the layer waits for across segments, header included.
inline constexpr size_t kSkinnyMaxPendingBytes = 16384;

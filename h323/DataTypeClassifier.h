#pragma once

namespace asn1 {
class Value;
}

// The H.245 DataType classifier of the logical-channel records: the DataType's alternative
// number, an RTP payload type (-1 when none) and a codec number of the system's codec
// numbering (the static RTP payload types, continued above 127).
//
// `olc` is the decoded OpenLogicalChannel, `dataType` the DataType of the direction being
// classified, `forward` 1 for forwardLogicalChannelParameters' dataType and 0 for the reverse
// one (only the forward direction takes dynamicRTPPayloadType and the packetization of its
// H2250LogicalChannelParameters into account).
//
// Results: 0 fine, 1 invalid audio capability, 2 invalid video capability, 3 DataType
// alternative not handled. Nothing is reported here; the analyzers turn results into events.
int ClassifyDataType(const asn1::Value& olc, const asn1::Value& dataType, int* alternative,
                     int* payloadType, int* codec, int forward);

// The parts, with the capability in place of the DataType.
int ClassifyAudioCapability(const asn1::Value& olc, const asn1::Value& capability, int* alternative,
                            int* payloadType, int* codec, int forward);
int ClassifyVideoCapability(const asn1::Value& olc, const asn1::Value& capability, int* alternative,
                            int* payloadType, int* codec, int forward);
int ClassifyDataApplication(const asn1::Value& olc, const asn1::Value& capability, int* alternative,
                            int* payloadType, int* codec, int forward);

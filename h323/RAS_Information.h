#pragma once

#include "core/InstanceCounters.h"
#include "h323/DirectionRecord.h"
#include "h323/H4609Reports.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CAPO;

// What one direction of a RAS exchange sent for a call or registration: message counts, the
// last request sequence number of each kind, the last reject reasons, the aliases and
// bandwidths asked for and the H.225.0 version spoken.
class CRAS_Information : public CDirectionRecord,
                         InstanceCounted<InstanceCounter::RasInformationsCreated,
                                         InstanceCounter::RasInformationsDeleted> {
public:
    // The message counters, in their order.
    enum Message : int {
        GRQ,
        GCF,
        GRJ,
        RRQ,
        RCF,
        RRJ,
        ARQ,
        ACF,
        ARJ,
        URQ,
        UCF,
        URJ,
        DRQ,
        DCF,
        DRJ,
        BRQ,
        BCF,
        BRJ,
        IRQ,
        IRR,
        LRQ,
        LCF,
        LRJ,
        kMessageCount
    };
    // The sequence numbers keep the location messages before the information messages.
    enum Sequence : int {
        SEQ_GRQ,
        SEQ_GCF,
        SEQ_GRJ,
        SEQ_RRQ,
        SEQ_RCF,
        SEQ_RRJ,
        SEQ_ARQ,
        SEQ_ACF,
        SEQ_ARJ,
        SEQ_URQ,
        SEQ_UCF,
        SEQ_URJ,
        SEQ_DRQ,
        SEQ_DCF,
        SEQ_DRJ,
        SEQ_BRQ,
        SEQ_BCF,
        SEQ_BRJ,
        SEQ_LRQ,
        SEQ_LCF,
        SEQ_LRJ,
        SEQ_IRQ,
        SEQ_IRR,
        kSequenceCount
    };
    enum RejectReason : int {
        REJECT_GRJ,
        REJECT_RRJ,
        REJECT_ARJ,
        REJECT_URJ,
        REJECT_DRJ,
        kRejectCount
    };

    CRAS_Information() { Reset(); }
    explicit CRAS_Information(const CAPO& flow);

    // Empties both addresses and zeroes every number; the aliases stay.
    void Reset();

    std::array<int32_t, kMessageCount> messages{};
    std::array<int16_t, kSequenceCount> sequenceNumbers{};
    std::array<int16_t, kRejectCount> rejectReasons{};
    std::string e164Alias;
    std::string h323IdAlias;
    uint32_t arqBandwidth = 0;
    uint32_t acfBandwidth = 0;
    int32_t protocolVersion = 0;
    // The H.460.9 QoS reports this direction sent (in DRQ, DCF and IRR), and the channels of
    // the last one.
    int32_t qosReports = 0;
    std::vector<CH4609ChannelMeasures> qosChannels;
};

#pragma once

#include <span>
#include <vector>

// The boxes of the "Protocol Display Filters" dialog: one per protocol bit of the option
// "Packet Filters", in the dialog's order, top to bottom. A bit without a box (MGCP's) is
// cleared by every OK.
struct ProtocolFilterBox {
    int controlId;
    const char* caption;
    int layerCode;
    int bit;
};

std::span<const ProtocolFilterBox> ProtocolFilterBoxes();
// The check of every box for a mask, in the boxes' order.
std::vector<bool> ProtocolFilterChecks(int mask);
// The mask of the checked boxes: the sum of their bits.
int ProtocolFilterMask(const std::vector<bool>& checks);
// OK: stores the boxes' mask as the option and saves the options (which writes only the
// options that changed). Returns the mask stored.
int StoreProtocolFilters(const std::vector<bool>& checks);

#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The two steps that the open-addressing tables (flows by 5-tuple, address lists by key text)
// share: a table of a power-of-two size, probed linearly from an entry's home slot. A slot says
// whether it holds an entry (IsUsed), a moved-from slot holds none, and `home(slot)` gives the
// home of the entry a slot holds in a table of `mask + 1` slots.
namespace linear_probing {

// Doubles the table (or gives an empty one `firstCapacity` slots) and puts every entry back.
template <class Slot, class Home>
void Grow(std::vector<Slot>& slots, size_t firstCapacity, Home home) {
    std::vector<Slot> old(slots.empty() ? firstCapacity : slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (Slot& slot : old) {
        if (!slot.IsUsed())
            continue;
        size_t i = home(slot, mask);
        while (slots[i].IsUsed())
            i = (i + 1) & mask;
        slots[i] = std::move(slot);
    }
}

// After the entry in `hole` was taken out: moves back every entry of the run after the hole
// whose home does not lie between the hole and its slot, so that every entry stays reachable
// from its home without gaps (and no deleted markers pile up).
template <class Slot, class Home>
void CloseHole(std::vector<Slot>& slots, size_t hole, Home home) {
    const size_t mask = slots.size() - 1;
    for (size_t i = (hole + 1) & mask; slots[i].IsUsed(); i = (i + 1) & mask) {
        const size_t at = home(slots[i], mask);
        const bool reachable = hole <= i ? (hole < at && at <= i) : (hole < at || at <= i);
        if (reachable)
            continue;
        slots[hole] = std::move(slots[i]);
        hole = i;
    }
}

} // namespace linear_probing

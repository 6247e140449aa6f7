// Any bytes as the address filters file: a load takes every "text=on|off" line whose text is an
// address, a sub-net or a range, skips the others and leaves the list alone for a file it
// refuses; what a save writes reads back to the same entries.
#include "calls/AddressFilterList.h"
#include "calls/AddressFilterText.h"
#include "tests/kit/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = testkit::FuzzFolder::Write("Addresses.flt", data, size).string();
    CAddressFilterList filters;
    filters.Load(path);
    (void)filters.GetLoadProblem();
    for (size_t index = 0; index < filters.GetCount(); ++index)
        if (!IsAddressFilterText(filters.At(index)->GetText()))
            std::abort();

    const std::string copy = (testkit::FuzzFolder::Path() / "Copy.flt").string();
    if (!filters.Save(copy))
        std::abort();
    CAddressFilterList again;
    again.Load(copy);
    if (again.GetCount() != filters.GetCount() || again.GetLoadStatus() != LoadStatus::Read)
        std::abort();
    for (size_t index = 0; index < filters.GetCount(); ++index) {
        if (again.At(index)->GetText() != filters.At(index)->GetText() ||
            again.At(index)->IsEnabled() != filters.At(index)->IsEnabled())
            std::abort();
    }
    return 0;
}

// Any bytes as the watches file and the call filters file: a load takes every line or, for a
// file it refuses, leaves the list as it was; the lists then match call names without a crash,
// and what a save writes reads back: every entry again, and at most the empty line that follows
// a line as long as a read piece, as the reader splits it.
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "tests/kit/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string watchesFile = testkit::FuzzFolder::Write("Watches.lst", data, size).string();
    const std::string filtersFile =
        testkit::FuzzFolder::Write("CallFilters.lst", data, size).string();
    Configuration.SetWatchesFile(watchesFile);
    Configuration.SetCallFiltersFile(filtersFile);
    WatchesFileState().Clear();
    CallFiltersFileState().Clear();

    CWatchMap watches;
    CStringList filters;
    const int watchesRead = LoadWatches(watches);
    const int filtersRead = LoadCallFilters(filters);
    if (watchesRead != filtersRead)
        std::abort();

    // Each filter as a call name, against the filters in every matching mode.
    CStringList names;
    for (const std::string& filter : filters)
        names.AddTail(filter + " <sip:" + filter + "@example.org>");
    for (int mode = 0; mode < 4; ++mode) {
        Configuration.SetPatternMatchCallFilters((mode & 1) != 0);
        Configuration.SetCaseSensitiveCallFilterSearches((mode & 2) != 0);
        (void)MatchesCallFilter(filters, names);
    }

    if (watchesRead == 1) {
        if (SaveWatches(watches) != 1 || SaveCallFilters(filters) != 1)
            std::abort();
        CWatchMap watchesAgain;
        CStringList filtersAgain;
        if (LoadWatches(watchesAgain) != 1 || LoadCallFilters(filtersAgain) != 1)
            std::abort();
        // Every watch comes back; the only one that may be added is the empty one after a
        // line as long as a piece.
        for (const auto& [watch, unused] : watches) {
            if (watchesAgain.count(watch) != 1)
                std::abort();
        }
        if (watchesAgain.size() > watches.size() + (watches.count("") == 0 ? 1 : 0))
            std::abort();
        if (filtersAgain.GetCount() < filters.GetCount())
            std::abort();
    }
    return 0;
}

#include "capture/WatchLists.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

CWatchMap g_Watches;
CStringList g_CallFilters;

namespace {

// A line is read in pieces of at most this many characters, each taken as a line of its own.
constexpr int kLinePiece = 1022;

// Calls `add` with every line of the file, line feeds removed; false when it cannot be opened.
bool ReadLines(const std::string& fileName, const std::function<void(std::string)>& add) {
    FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr)
        return false;
    char piece[kLinePiece + 1];
    while (std::fgets(piece, sizeof piece, file) != nullptr) {
        std::string text(piece);
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        add(std::move(text));
    }
    std::fclose(file);
    return true;
}

template <class Range>
bool WriteLines(const std::string& fileName, const Range& texts) {
    FILE* file = std::fopen(fileName.c_str(), "w");
    if (file == nullptr)
        return false;
    bool ok = true;
    for (const std::string& text : texts)
        ok = std::fprintf(file, "%s\n", text.c_str()) >= 0 && ok;
    return std::fclose(file) == 0 && ok;
}

std::string WatchesFileName() {
    return StrFormat("%s", Configuration.GetWatchesFile().c_str());
}

std::string CallFiltersFileName() {
    return StrFormat("%s", Configuration.GetCallFiltersFile().c_str());
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

int LoadWatches(CWatchMap& watches) {
    return ReadLines(WatchesFileName(),
                     [&](std::string text) { watches[std::move(text)] = nullptr; })
               ? 1
               : 0;
}

int SaveWatches(const CWatchMap& watches) {
    std::vector<std::string> keys;
    keys.reserve(watches.size());
    for (const auto& entry : watches)
        keys.push_back(entry.first);
    return WriteLines(WatchesFileName(), keys) ? 1 : 0;
}

int LoadCallFilters(CStringList& filters) {
    return ReadLines(CallFiltersFileName(),
                     [&](std::string text) { filters.AddTail(std::move(text)); })
               ? 1
               : 0;
}

int SaveCallFilters(const CStringList& filters) {
    return WriteLines(CallFiltersFileName(), filters) ? 1 : 0;
}

bool MatchesCallFilter(const CStringList& filters, const CStringList& names) {
    bool caseSensitive = Configuration.GetCaseSensitiveCallFilterSearches();
    bool pattern = Configuration.GetPatternMatchCallFilters();
    for (const std::string& filterText : filters) {
        std::string filter = caseSensitive ? filterText : Lower(filterText);
        for (const std::string& nameText : names) {
            std::string name = caseSensitive ? nameText : Lower(nameText);
            if (pattern ? name.find(filter) != std::string::npos : name == filter)
                return true;
        }
    }
    return false;
}

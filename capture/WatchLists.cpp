#include "capture/WatchLists.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/SettingsFile.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

CWatchMap g_Watches;
CStringList g_CallFilters;

std::mutex& WatchListsMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// A line is read in pieces of at most this many characters, each taken as a line of its own.
constexpr size_t kLinePiece = 1022;

CSettingsFileState g_WatchesState;
CSettingsFileState g_CallFiltersState;

// The file's lines as a text stream hands them out: a line feed ends a piece, and so does the
// piece's length, so a line of exactly kLinePiece characters is followed by an empty one.
// Line feeds are removed.
void SplitPieces(std::string_view text, const std::function<void(std::string)>& add) {
    while (!text.empty()) {
        size_t end = std::min(text.find('\n'), std::min(kLinePiece, text.size()) - 1) + 1;
        std::string piece(text.substr(0, end));
        text.remove_prefix(end);
        piece.erase(std::remove(piece.begin(), piece.end(), '\n'), piece.end());
        add(std::move(piece));
    }
}

// Calls `add` with every line of the file, logs once what went wrong and keeps it in `state`.
// A file with binary data in it adds nothing. 1 when the file was read, else 0.
int ReadLines(const std::string& fileName, const char* fileKind, CSettingsFileState& state,
              const std::function<void(std::string)>& add) {
    SettingsFileText file = ReadSettingsFile(fileName);
    LoadStatus status = file.status;
    std::string detail = file.reason;
    if (status == LoadStatus::Read) {
        if (size_t line = FindBinaryLine(file.text)) {
            status = LoadStatus::Malformed;
            detail = StrFormat("line %zu holds binary data", line);
        } else {
            SplitPieces(file.text, add);
        }
    }
    const std::string problem = LoadProblemLine(status, fileKind, fileName, detail);
    LogLoadProblem(status, problem);
    state.Set(status, fileName, problem);
    return status == LoadStatus::Read ? 1 : 0;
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

CSettingsFileState& WatchesFileState() {
    return g_WatchesState;
}

CSettingsFileState& CallFiltersFileState() {
    return g_CallFiltersState;
}

int LoadWatches(CWatchMap& watches) {
    return ReadLines(WatchesFileName(), "The watches file", g_WatchesState,
                     [&](std::string text) { watches[std::move(text)] = nullptr; });
}

int SaveWatches(const CWatchMap& watches) {
    const std::string fileName = WatchesFileName();
    if (g_WatchesState.KeepsFile(fileName)) {
        LogError("%s", KeptFileLine("The watches were", fileName).c_str());
        return 0;
    }
    // Only the operator's own: a watch a peer placed is that peer's to renew, and it must not
    // come back from the file as the operator's once the peer withdrew it.
    std::vector<std::string> keys;
    keys.reserve(watches.size());
    for (const auto& [text, owner] : watches)
        if (!owner)
            keys.push_back(text);
    return WriteLines(fileName, keys) ? 1 : 0;
}

int LoadCallFilters(CStringList& filters) {
    return ReadLines(CallFiltersFileName(), "The call filters file", g_CallFiltersState,
                     [&](std::string text) { filters.AddTail(std::move(text)); });
}

int SaveCallFilters(const CStringList& filters) {
    const std::string fileName = CallFiltersFileName();
    if (g_CallFiltersState.KeepsFile(fileName)) {
        LogError("%s", KeptFileLine("The call filters were", fileName).c_str());
        return 0;
    }
    return WriteLines(fileName, filters) ? 1 : 0;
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

std::vector<std::string> LocalWatches() {
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    std::vector<std::string> values;
    for (const auto& [key, owner] : g_Watches)
        if (!owner)
            values.push_back(key);
    return values;
}

void ReplaceLocalWatches(const std::vector<std::string>& values) {
    // Built aside so that the lock is held only for the swap.
    CWatchMap watches;
    for (const std::string& value : values)
        watches.emplace(value, nullptr);
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    for (const auto& [key, owner] : g_Watches)
        if (owner)
            watches[key] = owner;
    g_Watches.swap(watches);
}

std::vector<std::string> PeerWatches(const std::shared_ptr<void>& owner) {
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    std::vector<std::string> values;
    for (const auto& [key, entry] : g_Watches)
        if (entry && entry == owner)
            values.push_back(key);
    return values;
}

size_t ReplacePeerWatches(const std::shared_ptr<void>& owner,
                          const std::vector<std::string>& values) {
    if (!owner)
        return 0;
    // The entries let go are destroyed after the lock is released.
    std::vector<std::shared_ptr<void>> released;
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    for (auto entry = g_Watches.begin(); entry != g_Watches.end();) {
        if (entry->second == owner) {
            released.push_back(std::move(entry->second));
            entry = g_Watches.erase(entry);
        } else {
            ++entry;
        }
    }
    size_t owned = 0;
    for (const std::string& value : values)
        if (g_Watches.emplace(value, owner).second)
            ++owned;
    return owned;
}

void ReplaceCallFilters(const std::vector<std::string>& filters) {
    CStringList list;
    for (const std::string& filter : filters)
        list.AddTail(filter);
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    std::swap(g_CallFilters, list);
}

bool HasCallFilters() {
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    return !g_CallFilters.IsEmpty();
}

bool MatchesCallFilters(const CStringList& names) {
    std::lock_guard<std::mutex> lock(WatchListsMutex());
    return MatchesCallFilter(g_CallFilters, names);
}

#pragma once

#include "core/SettingsFile.h"
#include "core/StringList.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The operator's watches (keyed by the watch text) and call filters, and their files ("Watches
// File" and "Call Filters File" of the options): plain text, one entry a line.

// Watch text → what watches it (nothing when loaded from the file).
using CWatchMap = std::map<std::string, std::shared_ptr<void>>;

// 1 when the file was read (every line becomes a key), 0 when it is missing, cannot be read or
// holds binary data; the map then stays as it was. Logs one line unless the file was read, and
// keeps what it found in WatchesFileState().
int LoadWatches(CWatchMap& watches);
// 1 when the file was rewritten with every key that has no owner (the watches a peer placed
// never go into it), 0 when it cannot be written. After a load that
// found the file unreadable or damaged, the file stays as it is (logged, 0) until
// WatchesFileState().Clear(): the watch dialog closed with OK calls it, then SaveWatches.
int SaveWatches(const CWatchMap& watches);
// 1 when the file was read (every line appended, duplicates kept), 0 otherwise, as LoadWatches.
int LoadCallFilters(CStringList& filters);
// As SaveWatches, with CallFiltersFileState().
int SaveCallFilters(const CStringList& filters);

// What the last load of each file found (see CSettingsFileState).
CSettingsFileState& WatchesFileState();
CSettingsFileState& CallFiltersFileState();
// Whether any of the call's names matches any filter: the whole name, or with "Pattern Match
// Call Filters" any part of it; case-blind unless "Case Sensitive Call Filter Searches".
bool MatchesCallFilter(const CStringList& filters, const CStringList& names);
// The analyzers' view of g_CallFilters, each under WatchListsMutex(): whether there are any,
// and MatchesCallFilter against them.
bool HasCallFilters();
bool MatchesCallFilters(const CStringList& names);

// The process-wide lists. The watch and call filter dialogs replace them on the window's thread
// while the IP thread matches calls against them: both hold WatchListsMutex() meanwhile.
extern CWatchMap g_Watches;
extern CStringList g_CallFilters;
std::mutex& WatchListsMutex();

// The operator's own watches (those without an owner), in the map's order.
std::vector<std::string> LocalWatches();
// The operator's own watches become `values`; the watches a peer placed stay, and a value a
// peer watches already keeps that peer as its owner. Takes WatchListsMutex().
void ReplaceLocalWatches(const std::vector<std::string>& values);
// The watches that `owner` (a peer) placed, in the map's order.
std::vector<std::string> PeerWatches(const std::shared_ptr<void>& owner);
// The watches `owner` placed become `values` (none for an empty list): its earlier entries go,
// the new ones are its own. The operator's own watches and those of other peers are never
// touched, so a value one of them watches already keeps its owner. Returns how many entries
// `owner` has afterwards. Takes WatchListsMutex().
size_t ReplacePeerWatches(const std::shared_ptr<void>& owner,
                          const std::vector<std::string>& values);
// The call filters become `filters`, in order. Takes WatchListsMutex().
void ReplaceCallFilters(const std::vector<std::string>& filters);

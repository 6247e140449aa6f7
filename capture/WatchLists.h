#pragma once

#include "core/StringList.h"

#include <map>
#include <memory>
#include <string>

// The operator's watches (keyed by the watch text) and call filters, and their files ("Watches
// File" and "Call Filters File" of the options): plain text, one entry a line.

// Watch text → what watches it (nothing when loaded from the file).
using CWatchMap = std::map<std::string, std::shared_ptr<void>>;

// 1 when the file was read (every line becomes a key), 0 when it cannot be opened.
int LoadWatches(CWatchMap& watches);
// 1 when the file was rewritten with every key, 0 when it cannot be written.
int SaveWatches(const CWatchMap& watches);
// 1 when the file was read (every line appended, duplicates kept), 0 when it cannot be opened.
int LoadCallFilters(CStringList& filters);
int SaveCallFilters(const CStringList& filters);
// Whether any of the call's names matches any filter: the whole name, or with "Pattern Match
// Call Filters" any part of it; case-blind unless "Case Sensitive Call Filter Searches".
bool MatchesCallFilter(const CStringList& filters, const CStringList& names);

// The process-wide lists.
extern CWatchMap g_Watches;
extern CStringList g_CallFilters;

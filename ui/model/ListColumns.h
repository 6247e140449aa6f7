#pragma once

#include "ui/model/ListIds.h"

#include <span>
#include <string_view>

enum class ColumnAlign { Left, Right };

// One column of a report list: its caption, its width in pixels and how its text is aligned.
struct ListColumn {
    std::string_view caption;
    int width;
    ColumnAlign align;
};

// The control class of a list; it decides the list's right-click menu.
enum class ListClass { Tab, Call, RecentCalls, Error, Watch, Registration, Rogue };

// The small-image list a list shows in its first column.
enum class ListIcons { None, Status, Endpoint };

// Everything fixed about one main list: id, class, icons and columns in order (a column's
// index is also its sub-item number).
struct ListSpec {
    ListId id;
    ListClass listClass;
    ListIcons icons;
    std::span<const ListColumn> columns;
};

// The lists in the order the view creates them.
std::span<const ListSpec> MainListSpecs();

// The spec of one list, or null for an id that is no main list.
const ListSpec* FindListSpec(int listId);

// The index of the first column with this caption, or -1. Row writers find their columns by
// caption, so one writer serves lists whose columns are shifted.
int FindColumn(const ListSpec& spec, std::string_view caption);

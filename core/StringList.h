#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of texts, the base of the adapter and network-edge lists.
class CStringList {
public:
    using const_iterator = std::vector<std::string>::const_iterator;

    void AddTail(std::string text) { m_items.push_back(std::move(text)); }
    bool Contains(std::string_view text) const;
    // Removes the first entry equal to the text; false when there is none.
    bool RemoveFirst(std::string_view text);
    void RemoveAll() { m_items.clear(); }

    size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    const std::string& operator[](size_t index) const { return m_items[index]; }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    bool operator==(const CStringList& other) const { return m_items == other.m_items; }

private:
    std::vector<std::string> m_items;
};

// Empties the list, then adds each comma-separated piece of the text, stripped of blanks at both
// ends, unless it is empty, already listed or a number (a piece such as 12 or 1.5 is never an
// adapter's name).
void ParseAdapterList(CStringList& list, std::string_view text);

// Appends the entries to `text` in order with "," between them; returns the text.
std::string& JoinStringList(const CStringList& list, std::string& text);

// Empties the list, then cuts the text at each "," keeping every piece as it is, empty pieces
// included, except an empty last piece: "a,,b" gives a, "" and b; "a," gives a. Returns whether
// the list holds anything afterwards.
bool SplitCommaList(CStringList& list, std::string_view text);

// The entries joined with "," (an empty first entry leaves no leading comma). The text stays
// below `bufferSize` characters: entries that would not fit whole are left out.
std::string JoinCommaList(const CStringList& list, size_t bufferSize = 4096);

#include "core/StringList.h"

#include "core/TextHelpers.h"

#include <algorithm>

bool CStringList::Contains(std::string_view text) const {
    return std::find(m_items.begin(), m_items.end(), text) != m_items.end();
}

bool CStringList::RemoveFirst(std::string_view text) {
    auto found = std::find(m_items.begin(), m_items.end(), text);
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

void ParseAdapterList(CStringList& list, std::string_view text) {
    list.RemoveAll();
    for (;;) {
        size_t comma = text.find(',');
        std::string_view piece = TrimBlanks(text.substr(0, comma));
        if (!piece.empty() && !list.Contains(piece) && !IsNumber(std::string(piece).c_str()))
            list.AddTail(std::string(piece));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
}

std::string& JoinStringList(const CStringList& list, std::string& text) {
    bool first = true;
    for (const std::string& entry : list) {
        if (!first)
            text += ',';
        text += entry;
        first = false;
    }
    return text;
}

bool SplitCommaList(CStringList& list, std::string_view text) {
    list.RemoveAll();
    size_t comma;
    while (!text.empty() && (comma = text.find(',')) != std::string_view::npos) {
        list.AddTail(std::string(text.substr(0, comma)));
        text.remove_prefix(comma + 1);
    }
    if (!text.empty())
        list.AddTail(std::string(text));
    return !list.IsEmpty();
}

std::string JoinCommaList(const CStringList& list, size_t bufferSize) {
    std::string text;
    for (const std::string& entry : list) {
        size_t added = (text.empty() ? 0 : 1) + entry.size();
        if (text.size() + added + 1 > bufferSize)
            break;
        if (!text.empty())
            text += ',';
        text += entry;
    }
    return text;
}

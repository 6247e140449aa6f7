#pragma once

#include "core/SettingsFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One capture address filter: an address, a sub-net or a range as the operator entered it.
class CAddressFilter {
public:
    CAddressFilter(std::string text, bool enabled) : m_text(std::move(text)), m_enabled(enabled) {}
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    std::string m_text;
    bool m_enabled;
};

// The capture address filters, kept in the address-filters file as "%s=%s" lines ("on" or
// "off"). The file's name comes from the options unless one is given.
class CAddressFilterList {
public:
    // Reads the file into the list; true when the list holds entries afterwards. A file that
    // is missing, cannot be read or holds binary data leaves the list as it was; a line that is
    // not "text=on" or "text=off", or whose text is no address, sub-net or range, is skipped. Logs
    // one line unless the file was read cleanly, and keeps what it found (GetLoadStatus).
    bool Load(const std::string& fileName = std::string());
    // Writes the list to the file; false (and nothing written) when it cannot be created.
    // After a load that found that file unreadable or damaged, it stays as it is (logged,
    // false) until ClearLoadProblem: the adapter dialog closed with OK calls it, then Save.
    bool Save(const std::string& fileName = std::string()) const;
    LoadStatus GetLoadStatus() const { return m_loadState.GetStatus(); }
    std::string GetLoadProblem() const { return m_loadState.GetProblem(); }
    // The operator chose the filters held now: Save may replace the file again.
    void ClearLoadProblem() { m_loadState.Clear(); }
    // The new entry, or null for an empty text.
    CAddressFilter* AddFilter(const std::string& text, bool enabled);
    void RemoveAll() { m_filters.clear(); }
    size_t GetCount() const { return m_filters.size(); }
    const CAddressFilter* At(size_t index) const {
        return index < m_filters.size() ? m_filters[index].get() : nullptr;
    }

private:
    // Adds every sound line of the file's text; the first damaged line and the count of the
    // others, "" when there were none.
    std::string AddLines(std::string_view text);
    // Adds the entry of one "text=on|off" line whose text is an address, a sub-net or a range
    // (IsAddressFilterText); otherwise what is wrong with the line, to follow "line N ".
    const char* AddLine(const std::string& line);

    std::vector<std::unique_ptr<CAddressFilter>> m_filters;
    CSettingsFileState m_loadState;
};

CAddressFilterList& AddressFilterList();

#pragma once

#include <memory>
#include <string>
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
    // cannot be opened leaves the list as it was.
    bool Load(const std::string& fileName = std::string());
    // Writes the list to the file; false (and nothing written) when it cannot be created.
    bool Save(const std::string& fileName = std::string()) const;
    // The new entry, or null for an empty text.
    CAddressFilter* AddFilter(const std::string& text, bool enabled);
    void RemoveAll() { m_filters.clear(); }
    size_t GetCount() const { return m_filters.size(); }
    const CAddressFilter* At(size_t index) const {
        return index < m_filters.size() ? m_filters[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<CAddressFilter>> m_filters;
};

CAddressFilterList& AddressFilterList();

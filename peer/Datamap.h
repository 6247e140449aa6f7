#pragma once

#include <cstddef>
#include <map>
#include <string>

// One attribute of a test item: its value and the label a user interface lists it by.
struct CDatamapItem {
    std::string value;
    std::string label;
};

// The attribute store of a test item: attribute name to (value, label). Walks follow the
// map's own order (by name), not the order of insertion, so the text written from it is the
// same for the same attributes. No lock: an item and its map belong to one thread at a time.
class CDatamap {
public:
    using Position = std::map<std::string, CDatamapItem>::const_iterator;

    CDatamap() = default;
    virtual ~CDatamap() { RemoveAll(); }
    CDatamap(const CDatamap&) = default;
    CDatamap& operator=(const CDatamap&) = default;

    // True when the key was new; an existing key gets both texts replaced (false). A null
    // value or label stores an empty text.
    bool SetAt(const std::string& key, const char* value, const char* label);
    bool SetAt(const std::string& key, const std::string& value, const std::string& label) {
        return SetAt(key, value.c_str(), label.c_str());
    }
    bool Lookup(const std::string& key, std::string& value, std::string& label) const;
    bool Lookup(const std::string& key, std::string& value) const;
    bool RemoveKey(const std::string& key);
    void RemoveAll() { m_items.clear(); }
    size_t GetCount() const { return m_items.size(); }

    // The walk: null when the map is empty, at its end, or at an entry with an empty key
    // (which ends a walk).
    const CDatamapItem* GetFirst(Position& position, std::string& key) const;
    const CDatamapItem* GetNext(Position& position, std::string& key) const;

private:
    const CDatamapItem* At(Position& position, std::string& key) const;

    std::map<std::string, CDatamapItem> m_items;
};

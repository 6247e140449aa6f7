#include "peer/Datamap.h"

bool CDatamap::SetAt(const std::string& key, const char* value, const char* label) {
    CDatamapItem item{value ? value : "", label ? label : ""};
    auto [at, added] = m_items.try_emplace(key, item);
    if (!added)
        at->second = std::move(item);
    return added;
}

bool CDatamap::Lookup(const std::string& key, std::string& value, std::string& label) const {
    auto at = m_items.find(key);
    if (at == m_items.end())
        return false;
    value = at->second.value;
    label = at->second.label;
    return true;
}

bool CDatamap::Lookup(const std::string& key, std::string& value) const {
    std::string label;
    return Lookup(key, value, label);
}

bool CDatamap::RemoveKey(const std::string& key) {
    return m_items.erase(key) != 0;
}

const CDatamapItem* CDatamap::GetFirst(Position& position, std::string& key) const {
    position = m_items.begin();
    return At(position, key);
}

const CDatamapItem* CDatamap::GetNext(Position& position, std::string& key) const {
    if (position == m_items.end())
        return nullptr;
    ++position;
    return At(position, key);
}

const CDatamapItem* CDatamap::At(Position& position, std::string& key) const {
    if (position == m_items.end() || position->first.empty()) {
        position = m_items.end();
        return nullptr;
    }
    key = position->first;
    return &position->second;
}

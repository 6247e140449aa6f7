#include "core/Dictionary.h"

#include <algorithm>

CDictionary::CDictionary(const char* name, const char* missingValue)
    : m_name(name != nullptr ? name : ""),
      m_missingValue(missingValue != nullptr ? missingValue : kMissingValue) {}

void CDictionary::SetAt(const std::string& key, const std::string& value) {
    m_values[key] = value;
}

bool CDictionary::Lookup(const std::string& key, std::string& value) const {
    value = m_missingValue;
    auto found = m_values.find(key);
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

bool CDictionary::RemoveKey(const std::string& key) {
    return m_values.erase(key) > 0;
}

bool CDictionaries::Add(CDictionary* dictionary) {
    if (dictionary == nullptr ||
        std::find(m_dictionaries.begin(), m_dictionaries.end(), dictionary) != m_dictionaries.end())
        return false;
    m_dictionaries.push_back(dictionary);
    return true;
}

bool CDictionaries::Remove(CDictionary* dictionary) {
    auto found = std::find(m_dictionaries.begin(), m_dictionaries.end(), dictionary);
    if (found == m_dictionaries.end())
        return false;
    m_dictionaries.erase(found);
    return true;
}

bool CDictionaries::Lookup(const std::string& key, std::string& value) const {
    for (const CDictionary* dictionary : m_dictionaries) {
        if (dictionary->Lookup(key, value))
            return true;
    }
    return false;
}

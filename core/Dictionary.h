#pragma once

#include <map>
#include <string>
#include <vector>

// Key/value texts for message templates. Keys compare case-sensitively.
class CDictionary {
public:
    static constexpr const char* kMissingValue = "** Missing Value **";

    // Null arguments give an empty name and kMissingValue.
    explicit CDictionary(const char* name = nullptr, const char* missingValue = nullptr);

    void SetAt(const std::string& key, const std::string& value);
    // Sets `value` to the missing-value text, then to the key's value when the key is present;
    // returns whether it is.
    bool Lookup(const std::string& key, std::string& value) const;
    // False when the key was not there.
    bool RemoveKey(const std::string& key);

    const std::string& GetName() const { return m_name; }
    const std::string& GetMissingValue() const { return m_missingValue; }
    size_t GetCount() const { return m_values.size(); }

private:
    std::string m_name;
    std::string m_missingValue;
    std::map<std::string, std::string> m_values;
};

// An ordered list of dictionaries, each at most once. The dictionaries are not owned: they stay
// with whoever made them and must outlive their use here.
class CDictionaries {
public:
    // Appends it; false (and nothing changes) when it is already listed or null.
    bool Add(CDictionary* dictionary);
    // False when it is not listed.
    bool Remove(CDictionary* dictionary);
    // Asks each dictionary in order and stops at the first that has the key (true). When none
    // has it, `value` holds the missing-value text of the last one asked (unchanged when the
    // list is empty).
    bool Lookup(const std::string& key, std::string& value) const;
    bool IsEmpty() const { return m_dictionaries.empty(); }
    size_t GetCount() const { return m_dictionaries.size(); }

private:
    std::vector<CDictionary*> m_dictionaries;
};

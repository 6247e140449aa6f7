#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CMarkup;

// Address texts mapped to others, each in one direction. A probe that watches traffic behind
// network address translation sees private addresses where its peers and the database expect
// public ones: the call summaries pass every call's source and destination address through the
// process-wide table, and each configuration element of a peer document keeps a table of its
// own, whose XML form is that element's <translations>.
//
// The process-wide table is filled once at start-up, from the address translations file when
// there is one; every thread may translate through it.
class CTranslationTable {
public:
    // The directions a mapping applies to; any other type applies to none.
    enum Type : int32_t { TRANSLATE_ALL = 1, TRANSLATE_SOURCE = 2, TRANSLATE_DESTINATION = 3 };

    CTranslationTable() = default;
    CTranslationTable(const CTranslationTable&) = delete;
    CTranslationTable& operator=(const CTranslationTable&) = delete;

    // Stores `from`'s mapping, replacing the one it had; returns the number of entries.
    int Set(const std::string& from, const std::string& to, int type);
    // The address as a call's source (`source` 1) or destination (0) shows it: the mapping's
    // "to" where the mapping applies to that direction, else the address itself.
    std::string Translate(const std::string& address, int source) const;
    CTranslationTable& CopyFrom(const CTranslationTable& other);
    void RemoveAll();
    bool IsEmpty() const;

    // The <translations> element with `indent` before every line ("\r\n" line ends); empty,
    // with no element at all, for an empty table. Valid until the next call.
    const std::string& ToXml(const std::string& indent);
    // Set for every "map" child of the markup's current element (its "from", "to" and decimal
    // "type" attributes; a missing or non-numeric type reads 0); other children are skipped.
    // Returns the number of maps read.
    int ReadMaps(CMarkup& markup);
    // Reads a file of the XML form. A missing file is no fault (false, the table as it was); a
    // file that is not well formed, has no translations element or yields no entry logs
    // "Settings: Invalid configuration file format." and fails.
    bool Load(const std::string& path);

private:
    struct Entry {
        std::string to;
        int32_t type = 0;
    };
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries; // guarded by m_lock
    std::string m_xml;
};

// The one table of the process.
CTranslationTable& TranslationTable();

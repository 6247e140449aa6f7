#pragma once

#include "core/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIniDocument;

// Reads and writes one section of one initialization file, spelling booleans, integers and
// decimals the same way in every file of the system.
//
// Each call reads the file afresh and each write replaces the file at once (through a temporary
// file and a rename, so a failed write leaves the old file whole). Between Open and Close the
// object instead works on one copy of the file, which Flush writes back in one go: that is how
// a whole record is loaded or saved without reading the file once per key.
class CIniFile {
public:
    explicit CIniFile(const char* path = nullptr);
    explicit CIniFile(const std::string& path);
    ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    CIniFile(CIniFile&&) noexcept;
    CIniFile& operator=(CIniFile&&) noexcept;

    void SetFileName(const char* path);
    void SetFileName(const std::string& path) { m_fileName = path; }
    void SetSection(const char* section);
    void SetSection(const std::string& section) { m_section = section; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetSection() const { return m_section; }

    // Reads the value into `value`, cut to bufferSize - 1 characters; a missing or empty value
    // gives the default. Returns 1 when the text differs from the default, else 0.
    int GetString(std::string_view key, std::string& value, std::string_view defaultValue,
                  size_t bufferSize) const;
    std::string GetString(std::string_view key, std::string_view defaultValue,
                          size_t bufferSize = 4096) const;
    // The decimal number that the value begins with (0 when none); the default when the key is
    // missing or empty.
    int GetInt(std::string_view key, int defaultValue) const;
    // True only for "true" in any letter case.
    bool GetBool(std::string_view key, bool defaultValue) const;
    double GetDouble(std::string_view key, double defaultValue) const;

    // The readers of numbers for loads that judge their file: as GetInt, GetDouble and the
    // 64-bit reading of a text, except that a value that does not begin with a number gives
    // the default (not 0) and is noted as a problem of the load (see GetLoadStatus).
    int GetCheckedInt(std::string_view key, int defaultValue) const;
    int64_t GetCheckedInt64(std::string_view key, int64_t defaultValue) const;
    double GetCheckedDouble(std::string_view key, double defaultValue) const;

    bool WriteInt(std::string_view key, int value);
    bool WriteInt64(std::string_view key, int64_t value);
    bool WriteBool(std::string_view key, bool value);
    bool WriteString(std::string_view key, std::string_view value);
    bool WriteDouble(std::string_view key, double value);

    // Whether the file holds a section of exactly this name, letter case included.
    bool SectionExists(std::string_view name) const;
    // Whether the file holds the object's section, matched as reads and writes match it.
    bool HasSection() const;

    // Takes one copy of the file for the reads and writes that follow. False when the file
    // exists but cannot be read (a missing file is an empty one): the reads then give their
    // defaults and Flush never replaces that file. A file holding binary data is taken as an
    // empty one. Nothing is logged: the caller knows what the file is for and says so.
    bool Open();
    // What the last Open, and the checked readers since, found of the file: Read, Missing,
    // Unreadable, or Malformed (binary data, damaged lines, numbers that are not numbers).
    LoadStatus GetLoadStatus() const;
    // Why, for Unreadable and Malformed: the reason or the first damage, with the count of
    // further problems. "" otherwise.
    std::string GetLoadProblem() const;
    // Writes the copy back when a write changed it, its damaged lines commented out (see
    // CIniDocument::CommentOutDamage). False, with an error logged, when the file could not be
    // replaced or could not be read at Open; the old file is then unchanged.
    bool Flush();
    // Drops the copy without writing it.
    void Close();
    bool IsOpen() const { return m_document != nullptr; }

private:
    std::optional<std::string> ReadValue(std::string_view key) const;
    // The stored value when it begins with a number; none when missing, empty or not a number
    // (then noted).
    std::optional<std::string> ReadNumberText(std::string_view key, bool decimal) const;
    void NoteProblem(std::string problem) const;
    bool Write(std::string_view key, std::string_view value);

    std::string m_fileName;
    std::string m_section;
    std::unique_ptr<CIniDocument> m_document;
    LoadStatus m_openStatus = LoadStatus::Read;
    // What the load found wrong; the checked readers add to it even though they only read.
    mutable std::vector<std::string> m_problems;
};

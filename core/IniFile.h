#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

    bool WriteInt(std::string_view key, int value);
    bool WriteInt64(std::string_view key, int64_t value);
    bool WriteBool(std::string_view key, bool value);
    bool WriteString(std::string_view key, std::string_view value);
    bool WriteDouble(std::string_view key, double value);

    // Whether the file holds a section of exactly this name, letter case included.
    bool SectionExists(std::string_view name) const;

    // Takes one copy of the file for the reads and writes that follow. False when the file
    // exists but cannot be read (a missing file is an empty one).
    bool Open();
    // Writes the copy back when a write changed it. False, with an error logged, when the file
    // could not be replaced; the old file is then unchanged.
    bool Flush();
    // Drops the copy without writing it.
    void Close();
    bool IsOpen() const { return m_document != nullptr; }

private:
    std::optional<std::string> ReadValue(std::string_view key) const;
    bool Write(std::string_view key, std::string_view value);

    std::string m_fileName;
    std::string m_section;
    std::unique_ptr<CIniDocument> m_document;
};

#pragma once

#include <string>

// Writes one ZIP archive (deflate). Files are stored under their base names.
class CZipArchive {
public:
    explicit CZipArchive(const std::string& archiveName = {});
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Creates (or replaces) the archive; true when one is open afterwards. An empty name opens
    // nothing.
    bool Open(const std::string& archiveName);
    // Adds the file under its base name (the text after the last '/' or '\').
    bool AddFile(const std::string& path);
    // Finishes the archive; returns 0.
    int Close();

    bool IsOpen() const { return m_zip != nullptr; }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    void* m_zip = nullptr; // the writer library's handle
};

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
    // Adds the file under its base name (the text after the last '/' or '\'). Only a regular
    // file is added; true only when its whole content went into the archive.
    bool AddFile(const std::string& path);
    // Finishes the archive. 0 when it was written out whole (or none was open); otherwise the
    // writer library's error: the archive file is then incomplete (a full disk, say) and the
    // caller decides what becomes of it.
    int Close();

    bool IsOpen() const { return m_zip != nullptr; }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    void* m_zip = nullptr; // the writer library's handle
};

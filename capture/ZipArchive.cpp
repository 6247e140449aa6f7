#include "capture/ZipArchive.h"

#include "core/Log.h"
#include "core/SystemHelpers.h"

#include <minizip/zip.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

CZipArchive::CZipArchive(const std::string& archiveName) {
    if (!archiveName.empty())
        Open(archiveName);
}

CZipArchive::~CZipArchive() {
    if (m_zip != nullptr)
        Close();
}

bool CZipArchive::Open(const std::string& archiveName) {
    // A handle still open is finished rather than leaked.
    Close();
    if (archiveName.empty())
        return false;
    m_zip = zipOpen64(archiveName.c_str(), APPEND_STATUS_CREATE);
    if (m_zip != nullptr)
        m_name = archiveName;
    return m_zip != nullptr;
}

bool CZipArchive::AddFile(const std::string& path) {
    if (m_zip == nullptr)
        return false;
    if (!FileExists(path)) {
        LogWarning("ZIP: Unable to add the file '%s' to the archive.  The file does not exist.",
                   path.c_str());
        return false;
    }
    size_t slash = path.find_last_of("/\\");
    std::string entryName = slash == std::string::npos ? path : path.substr(slash + 1);

    bool ok = false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        zip_fileinfo info{};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        info.tmz_date.tm_sec = static_cast<unsigned>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<unsigned>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<unsigned>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<unsigned>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<unsigned>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<unsigned>(local.tm_year + 1900);
        // Zip64 entries, so that a large capture file fits.
        if (zipOpenNewFileInZip64(m_zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK) {
            ok = true;
            std::vector<char> chunk(64 * 1024);
            size_t got = 0;
            while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
                if (zipWriteInFileInZip(m_zip, chunk.data(), static_cast<unsigned>(got)) !=
                    ZIP_OK) {
                    ok = false;
                    break;
                }
            }
            if (std::ferror(file))
                ok = false;
            if (zipCloseFileInZip(m_zip) != ZIP_OK)
                ok = false;
        }
        std::fclose(file);
    }
    if (!ok)
        LogWarning("ZIP: Unable to add the file '%s' to the archive.", path.c_str());
    return ok;
}

int CZipArchive::Close() {
    if (m_zip != nullptr)
        zipClose(m_zip, nullptr);
    m_zip = nullptr;
    m_name.clear();
    return 0;
}

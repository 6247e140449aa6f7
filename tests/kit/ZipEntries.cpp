#include "tests/kit/ZipEntries.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>

namespace testkit {

std::vector<ZipEntry> ReadZipEntries(const std::filesystem::path& path) {
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string content(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        int got = content.empty() ? 0
                                  : unzReadCurrentFile(zip, content.data(),
                                                       static_cast<unsigned>(content.size()));
        EXPECT_EQ(got, static_cast<int>(content.size()));
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK); // checks the CRC
        entries.push_back({name, content});
    }
    unzClose(zip);
    return entries;
}

} // namespace testkit

// Any bytes as a reports settings file: loading must neither crash nor let a file name leave
// the report folder, and the names made from what was loaded must keep their folder.

#include "reports/ReportFileNames.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string SettingsPath() {
    char name[] = "/tmp/vantora-fuzz-reports-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    return name;
}

std::string FolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = SettingsPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CReportManager manager(CReportManager::kLocalMode, TimerClock::Steady(), "/probe");
    manager.Load(path);
    const std::string folder = manager.GetReportDirectory();
    for (ReportKind kind : kAllReportKinds) {
        const std::string name = manager.GetReportFileName(kind);
        const bool isDefault = name == folder + ReportKindOf(kind).defaultFile;
        if (!isDefault && !IsPathInsideFolder(name, folder))
            abort();
        if (FolderOf(NextNumberedFileName(name)) != FolderOf(name) ||
            FolderOf(InsertIntoFileName(name, ".001")) != FolderOf(name))
            abort();
    }
    return 0;
}

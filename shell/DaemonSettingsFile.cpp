#include "shell/DaemonSettingsFile.h"

#include "core/Log.h"

#include <filesystem>

namespace {

constexpr const char* kProbeSettings = "VoraProbe.cfg";

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string PrepareDaemonSettingsFile(const std::string& startDirectory) {
    if (IsRegularFile(kProbeSettings))
        return kProbeSettings;
    const std::filesystem::path folder(startDirectory);
    const std::filesystem::path daemon = folder / "Daemon" / "WireSenDmn.cfg";
    if (!IsRegularFile(daemon))
        return {};
    const std::filesystem::path copy = folder / kProbeSettings;
    std::error_code error;
    // Copied whole: a settings file cut at some length would lose its later sections.
    std::filesystem::copy_file(daemon, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
        LogWarning("MainFrame: %s could not be copied to %s (%s)", daemon.string().c_str(),
                   copy.string().c_str(), error.message().c_str());
        return {};
    }
    return copy.string();
}

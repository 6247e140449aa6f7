// The daemon settings document the main frame loads: a copy of the daemon's file, whole.
#include "shell/DaemonSettingsFile.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DaemonSettingsFile, ALongDaemonFileIsCopiedWhole) {
    testkit::TempDir dir;
    fs::create_directories(dir / "Daemon");
    std::string text = "[Daemon]\n";
    while (text.size() < 70000)
        text += "Key" + std::to_string(text.size()) + "=value\n";
    text += "[Last]\nEnd=1\n";
    std::ofstream(dir / "Daemon" / "WireSenDmn.cfg", std::ios::binary) << text;

    const std::string file = PrepareDaemonSettingsFile(dir.Path().string());
    EXPECT_EQ(file, (dir / "VoraProbe.cfg").string());
    EXPECT_EQ(ReadText(dir / "VoraProbe.cfg"), text);
}

TEST(DaemonSettingsFile, NoFileLeavesTheDefaults) {
    testkit::TempDir dir;
    EXPECT_EQ(PrepareDaemonSettingsFile(dir.Path().string()), "");
    EXPECT_FALSE(fs::exists(dir / "VoraProbe.cfg"));
}

} // namespace

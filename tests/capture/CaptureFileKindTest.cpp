#include "capture/CaptureFileKind.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Real files of each kind, and the files a command line may name that are none.
TEST(CaptureFileKindTest, FirstBytesTellTheKind) {
    testkit::TempDir dir;
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // The other byte order and nanosecond stamps, as editcap and tshark write them.
    const std::string pcap = testkit::ReadFile(testkit::SharedTestData("wiki__aaa.pcap"));
    const struct {
        std::string path;
        CaptureFileKind kind;
    } cases[] = {
        {testkit::SharedTestData("wiki__aaa.pcap").string(), CaptureFileKind::Libpcap},
        {testkit::SharedTestData("ndpi__sccp_hw_conf_register.pcapng").string(),
         CaptureFileKind::Pcapng},
        {testkit::TestData("fuzz/vora_loader/two_records.Vora").string(), CaptureFileKind::Native},
        {write("big-endian.pcap", std::string("\xa1\xb2\xc3\xd4", 4) + pcap.substr(4)),
         CaptureFileKind::Libpcap},
        {write("nanoseconds.pcap", std::string("\x4d\x3c\xb2\xa1", 4) + pcap.substr(4)),
         CaptureFileKind::Libpcap},
        {write("old.Vora", "KMVQRTLZXBDPHN010200"), CaptureFileKind::Native},
        {write("Vantora.cfg", "[Configuration]\nLogLevel=2\n"), CaptureFileKind::None},
        {write("short", "\xd4\xc3"), CaptureFileKind::None},
        {write("empty", ""), CaptureFileKind::None},
        {(dir / "missing.pcap").string(), CaptureFileKind::None},
        {dir.Path().string(), CaptureFileKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureFileKindOf(c.path), c.kind) << c.path;
}

} // namespace

#include "capture/Loaders.h"

#include "capture/CaptureFile.h"
#include "capture/PacketAnalyzer.h"
#include "capture/PcapBlockReader.h"
#include "core/Queue.h"
#include "tests/capture/CaptureTestHelpers.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/capture/LinkFrames.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

using testkit::MakeFrame;
using testkit::TestFrame;

namespace {

// Keeps what the loader shows; cancels at the chosen update.
class RecordingProgress : public CLoadProgress {
public:
    void SetDetailText(const std::string& text) override { texts.push_back(text); }
    bool SetProgress(int percent) override {
        percents.push_back(percent);
        return cancelAt > 0 && static_cast<int>(percents.size()) == cancelAt;
    }
    void HideProgress() override { ++hidden; }

    std::vector<std::string> texts;
    std::vector<int> percents;
    int hidden = 0;
    int cancelAt = 0;
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_StopRequested = false;
        ResetCaptureCounters();
        g_OverlongNativeRecords = 0;
        g_TruncatedNativeRecords = 0;
    }
    void TearDown() override { g_StopRequested = false; }

    std::vector<TestFrame> Drain(int expectedTag) {
        std::vector<TestFrame> frames;
        while (auto frame = m_queue.RemoveHead()) {
            EXPECT_EQ(frame->GetSourceTag(), expectedTag);
            int32_t seconds = 0;
            int32_t microseconds = 0;
            frame->GetCaptureTime().GetSecondsAndMicroseconds(seconds, microseconds);
            frames.push_back(
                {{frame->GetBytes().begin(), frame->GetBytes().end()}, seconds, microseconds});
        }
        return frames;
    }
    std::string Copy(const std::string& sharedName) {
        auto target = m_dir / sharedName;
        std::filesystem::copy_file(testkit::SharedTestData(sharedName), target);
        return target.string();
    }

    testkit::TempDir m_dir;
    CIPQueue m_queue{"Test Input Queue"};
};

std::string Le32(uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

TEST_F(LoaderTest, NativeFileIsReplayedWithItsTimesAndTheReplaySource) {
    std::vector<TestFrame> frames{MakeFrame(60, 1, 1000, 1), MakeFrame(1518, 2, 1001, 999999),
                                  MakeFrame(2048, 3, 1002, 5), MakeFrame(9018, 4, 1003, 7)};
    testkit::WriteNativeFile(m_dir / "r.Vora", frames);
    m_queue.Stop(); // a stopped queue is started again by the loader
    RecordingProgress progress;
    EXPECT_EQ(LoadCaptureFileToQueue((m_dir / "r.Vora").string(), m_queue, &progress), LOAD_OK);
    EXPECT_EQ(Drain(CQueued_Object::kReplayed), frames);
    EXPECT_EQ(g_CapturedFrames, 4);
    EXPECT_EQ(g_CapturedBytes, 60 + 1518 + 2048 + 9018);
    EXPECT_EQ(progress.texts.back(), "Completed");
    EXPECT_EQ(progress.percents.back(), 100);
}

TEST_F(LoaderTest, NativeResultsForMissingEmptyAndForeignFiles) {
    std::string magic(NativeCaptureFile::kMagic);
    struct Case {
        const char* name;
        const char* content; // null: no file
        int result;
    } cases[] = {
        {"missing", nullptr, LOAD_CANNOT_OPEN}, {"empty", "", LOAD_EMPTY},
        {"only magic", "magic", LOAD_EMPTY},    {"old version", "old", LOAD_BAD_MAGIC},
        {"foreign", "foreign", LOAD_BAD_MAGIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = m_dir / c.name;
        std::string text = c.content == nullptr ? "" : c.content;
        if (text == "magic")
            testkit::WriteBytes(path, magic);
        else if (text == "old")
            testkit::WriteBytes(path, std::string(NativeCaptureFile::kOldMagic) + Le32(0));
        else if (text == "foreign")
            testkit::WriteBytes(path, std::string(24, 'z'));
        else if (c.content != nullptr)
            testkit::WriteBytes(path, "");
        EXPECT_EQ(LoadCaptureFileToQueue(path.string(), m_queue, nullptr), c.result);
        EXPECT_EQ(m_queue.GetCount(), 0u);
    }
}

TEST_F(LoaderTest, NativeOverlongRecordsAreSkippedWholeAndATruncatedLastRecordIsNotQueued) {
    testkit::ScopedLogCapture log;
    TestFrame good = MakeFrame(64, 5, 77, 88);
    std::vector<uint8_t> body;
    NativeCaptureFile::AppendRecord(body, good.bytes, good.seconds, good.microseconds);
    std::string record(body.begin(), body.end());
    // The over-long record's bytes begin with what would pass for a short length word.
    std::string overlong = Le32(70000) + Le32(16) + std::string(70000 + 4, '\x80');
    std::string content = std::string(NativeCaptureFile::kMagic) + record + overlong + Le32(0) +
                          record + record.substr(0, 30);
    testkit::WriteBytes(m_dir / "d.Vora", content);
    EXPECT_EQ(LoadCaptureFileToQueue((m_dir / "d.Vora").string(), m_queue, nullptr), LOAD_OK);
    EXPECT_EQ(Drain(CQueued_Object::kReplayed), (std::vector<TestFrame>{good, good}));
    EXPECT_EQ(g_OverlongNativeRecords, 1);
    EXPECT_EQ(g_TruncatedNativeRecords, 1);
    EXPECT_EQ(log.Count("is cut off by the end of the file and was not replayed"), 1);
}

TEST_F(LoaderTest, ProgressIsShownEveryStepFramesAndCancelStopsTheReplay) {
    std::vector<TestFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(MakeFrame(100, static_cast<uint8_t>(i)));
    testkit::WriteNativeFile(m_dir / "p.Vora", frames);
    // The count runs over the whole run: two frames before the step is full, an update falls due.
    g_CapturedFrames = 2000 - 2;
    RecordingProgress progress;
    progress.cancelAt = 1;
    EXPECT_EQ(LoadCaptureFileToQueue((m_dir / "p.Vora").string(), m_queue, &progress), LOAD_OK);
    EXPECT_TRUE(g_StopRequested);
    // The update came with the second frame, after its record was read (20 + 2 × 112 bytes).
    ASSERT_GE(progress.texts.size(), 2u);
    EXPECT_EQ(progress.texts[0], "244 of 1,140 bytes");
    EXPECT_EQ(progress.percents[0], 21);
    EXPECT_EQ(progress.texts.back(), "Completed");
    EXPECT_EQ(progress.percents.back(), 100);
    EXPECT_EQ(Drain(CQueued_Object::kReplayed).size(), 2u);
}

TEST_F(LoaderTest, LibpcapImportQueuesEveryIPv4Frame) {
    struct Case {
        const char* file;
        int frames;
        int64_t bytes;
    } cases[] = {
        {"wiki__sip-rtp-g711.pcap", 852, 185175},
        {"ndpi__sccp_hw_conf_register.pcapng", 17, 1522},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ResetCaptureCounters();
        RecordingProgress progress;
        EXPECT_EQ(
            LoadEtherealFileToQueue(testkit::SharedTestData(c.file).string(), m_queue, &progress),
            LOAD_OK);
        auto frames = Drain(CQueued_Object::kImported);
        EXPECT_EQ(static_cast<int>(frames.size()), c.frames);
        EXPECT_EQ(g_CapturedFrames, c.frames);
        EXPECT_EQ(g_CapturedBytes, c.bytes);
        // Every frame is IPv4 in Ethernet II.
        for (const auto& frame : frames)
            ASSERT_TRUE(frame.bytes.size() > 14 && frame.bytes[12] == 0x08 &&
                        frame.bytes[13] == 0x00);
    }
}

TEST_F(LoaderTest, LibpcapImportResults) {
    testkit::ScopedLogCapture log;
    testkit::WriteBytes(m_dir / "empty.pcap", "");
    testkit::WriteBytes(m_dir / "text.pcap", "this is not a capture file at all");
    // A file cut inside its last frame is a read error after the frames before it.
    std::string whole = testkit::ReadFile(testkit::SharedTestData("wiki__sip-rtp-g729a.pcap"));
    testkit::WriteBytes(m_dir / "cut.pcap", whole.substr(0, whole.size() - 10));
    // The file header and not a single frame.
    testkit::WriteBytes(m_dir / "header-only.pcap", whole.substr(0, 24));
    struct Case {
        std::string path;
        int result;
    } cases[] = {
        {(m_dir / "missing.pcap").string(), LOAD_CANNOT_OPEN},
        {(m_dir / "empty.pcap").string(), LOAD_EMPTY},
        {(m_dir / "text.pcap").string(), LOAD_PCAP_REFUSED},
        // Opens, but reading it fails.
        {m_dir.Path().string(), LOAD_PCAP_REFUSED},
        {(m_dir / "header-only.pcap").string(), LOAD_EMPTY},
        // Frames, but IPv6 ones: not an empty file (this expectation was LOAD_EMPTY before the
        // loader counted the frames it passes over).
        {Copy("heplify__sip_ipv6_udp.pcap"), LOAD_NO_IPV4},
        {(m_dir / "cut.pcap").string(), LOAD_READ_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LoadEtherealFileToQueue(c.path, m_queue, nullptr), c.result);
    }
    // The header-only file and the IPv6 file.
    EXPECT_EQ(log.Count("End Of File Reached On Ethereal Capture File"), 2);
    EXPECT_EQ(log.Occurrences("There Were No Packets Processed."), 1);
    EXPECT_EQ(log.Occurrences("6 frames read, none IPv4."), 1);
    EXPECT_EQ(log.Count("An Error Occurred Reading Ethereal Capture File"), 1);
    EXPECT_EQ(static_cast<int>(Drain(CQueued_Object::kImported).size()), 433 - 1);
}

TEST_F(LoaderTest, LibpcapImportCountsTheFramesItReadsAndImports) {
    testkit::ScopedLogCapture log;
    // tshark -r heplify__sip_ipv6_udp.pcap -q -z io,phs: 6 frames, all ipv6.
    // tshark -r wiki__aaa.pcap -q -z io,phs: 691 frames, 647 of them ip.
    struct Case {
        const char* file;
        int result;
        int64_t read;
        int64_t imported;
    } cases[] = {
        {"heplify__sip_ipv6_udp.pcap", LOAD_NO_IPV4, 6, 0},
        {"wiki__aaa.pcap", LOAD_OK, 691, 647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadFrameCounts counts;
        EXPECT_EQ(LoadEtherealFileToQueue(Copy(c.file), m_queue, nullptr, &counts), c.result);
        EXPECT_EQ(counts.read, c.read);
        EXPECT_EQ(counts.imported, c.imported);
        Drain(CQueued_Object::kImported);
    }
}

TEST_F(LoaderTest, ARecordingIsReplayedAsItWasCaptured) {
    // The libpcap sample, written as a native file and replayed, gives the same frames.
    auto pcapFrames = testkit::ReadPcapRecords(testkit::SharedTestData("wiki__sip-rtp-gsm.pcap"));
    ASSERT_FALSE(pcapFrames.empty());
    testkit::WriteNativeFile(m_dir / "gsm.Vora", pcapFrames);
    EXPECT_EQ(LoadCaptureFileToQueue((m_dir / "gsm.Vora").string(), m_queue, nullptr), LOAD_OK);
    EXPECT_EQ(Drain(CQueued_Object::kReplayed), pcapFrames);
}

// Two IPv4 frames and an ARP frame of each link type the import decodes: the IPv4 frames reach
// the queue as Ethernet II (zero addresses where the link type has none), the ARP frame is read
// and passed over. Before, the cooked v2 and loopback frames went to the queue unconverted and
// the IP layer dropped them unseen (LOAD_OK, nothing analysed); the 802.1ad frames did not pass
// the filter (LOAD_NO_IPV4).
TEST_F(LoaderTest, EveryDecodedLinkTypeIsImportedAsEthernet) {
    using testkit::Bytes;
    const Bytes first = testkit::EthernetFrame(testkit::Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, testkit::UdpDatagram(5060, 5060, testkit::ToBytes("a"))));
    const Bytes second = testkit::EthernetFrame(testkit::Ipv4Datagram(
        6, {10, 0, 0, 2}, {10, 0, 0, 1}, testkit::TcpSegment(5060, 40000, 1, 0x02)));
    Bytes arp = first;
    arp[13] = 0x06;
    const auto zeroAddressed = [](Bytes frame) {
        std::fill(frame.begin(), frame.begin() + 12, uint8_t{0});
        return frame;
    };
    using Wrap = Bytes (*)(const Bytes&);
    struct Case {
        const char* name;
        int linkType;
        Wrap wrap;
        bool keepsAddresses;
    } cases[] = {
        {"ethernet", DLT_EN10MB, [](const Bytes& frame) { return frame; }, true},
        {"802.1ad", DLT_EN10MB, &testkit::DoubleTaggedFrame, true},
        {"cooked_v1", DLT_LINUX_SLL, &testkit::CookedFrame, false},
        {"cooked_v2", DLT_LINUX_SLL2, &testkit::Cooked2Frame, false},
        {"null", DLT_NULL, &testkit::NullFrame, false},
        {"loop", DLT_LOOP, &testkit::LoopFrame, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_dir / (std::string(c.name) + ".pcap");
        // A loopback header has no room for ARP: its place is taken by an IPv6 family.
        Bytes other = c.wrap(arp);
        if (c.linkType == DLT_NULL || c.linkType == DLT_LOOP)
            other[c.linkType == DLT_NULL ? 0 : 3] = 24;
        ASSERT_TRUE(testkit::WriteLinkTypeFile(
            path, c.linkType,
            {{c.wrap(first), 1000000}, {other, 1000001}, {c.wrap(second), 1000002}}));
        LoadFrameCounts counts;
        EXPECT_EQ(LoadEtherealFileToQueue(path.string(), m_queue, nullptr, &counts), LOAD_OK);
        EXPECT_EQ(counts.linkType, c.linkType);
        EXPECT_EQ(counts.read, 3);
        EXPECT_EQ(counts.imported, 2);
        const std::vector<TestFrame> queued = Drain(CQueued_Object::kImported);
        ASSERT_EQ(queued.size(), 2u);
        if (c.keepsAddresses) {
            EXPECT_EQ(queued[0].bytes, c.wrap(first));
            EXPECT_EQ(queued[1].bytes, c.wrap(second));
        } else {
            EXPECT_EQ(queued[0].bytes, zeroAddressed(first));
            EXPECT_EQ(queued[1].bytes, zeroAddressed(second));
        }
        EXPECT_EQ(queued[1].microseconds, 2);
    }
}

// A link type the layers do not decode is refused before its first frame, with the link type
// for the message. Before, the 802.11 file's IPv4 frames passed the filter and were dropped by
// the IP layer (LOAD_OK with nothing analysed), and the USB file failed as a filter it cannot
// take (LOAD_PCAP_REFUSED).
TEST_F(LoaderTest, AFileOfALinkTypeTheLayersDoNotDecodeIsRefused) {
    const testkit::Bytes ethernet = testkit::EthernetFrame(testkit::Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, testkit::UdpDatagram(5060, 5060, testkit::ToBytes("a"))));
    struct Case {
        const char* name;
        int linkType;
        testkit::Bytes frame;
    } cases[] = {
        {"wifi", DLT_IEEE802_11, testkit::Wifi80211Frame(ethernet)},
        {"usb", DLT_USB_LINUX, testkit::Bytes(64, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_dir / (std::string(c.name) + ".pcap");
        ASSERT_TRUE(testkit::WriteLinkTypeFile(path, c.linkType, {{c.frame, 1000000}}));
        LoadFrameCounts counts;
        EXPECT_EQ(LoadEtherealFileToQueue(path.string(), m_queue, nullptr, &counts),
                  LOAD_LINK_TYPE);
        EXPECT_EQ(counts.linkType, c.linkType);
        EXPECT_EQ(counts.read, 0);
        EXPECT_EQ(counts.imported, 0);
        EXPECT_TRUE(Drain(CQueued_Object::kImported).empty());
        EXPECT_EQ(g_CapturedFrames, 0);
    }
}

// A reader that takes whatever is visible sees the frames arrive in whole batches: each take
// but the one that ends the file is a multiple of the batch, so the reader was woken at most once
// per batch, never once per frame.
TEST_F(LoaderTest, FramesReachTheReaderInWholeBatches) {
    std::vector<TestFrame> written;
    for (int i = 0; i < 150; ++i)
        written.push_back(MakeFrame(60 + i, static_cast<uint8_t>(i)));
    testkit::WriteNativeFile(m_dir / "b.Vora", written);
    struct Case {
        std::string path;
        bool native;
        size_t frames;
    } cases[] = {
        {(m_dir / "b.Vora").string(), true, written.size()},
        {testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string(), false, 852},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto reader = std::async(std::launch::async, [this, &c] {
            std::vector<size_t> takes;
            std::vector<std::unique_ptr<CQueued_Object>> frames;
            for (size_t total = 0; total < c.frames;) {
                const size_t taken = m_queue.GetBatch(std::chrono::seconds(10), frames, c.frames);
                if (taken == 0)
                    break;
                m_queue.Done(taken);
                takes.push_back(taken);
                total += taken;
            }
            return takes;
        });
        EXPECT_EQ(c.native ? LoadCaptureFileToQueue(c.path, m_queue, nullptr)
                           : LoadEtherealFileToQueue(c.path, m_queue, nullptr),
                  LOAD_OK);
        const std::vector<size_t> takes = reader.get();
        ASSERT_FALSE(takes.empty());
        size_t total = 0;
        for (size_t i = 0; i < takes.size(); ++i) {
            total += takes[i];
            if (i + 1 < takes.size()) {
                EXPECT_EQ(takes[i] % kLoaderBatch, 0u) << "take " << i;
            }
        }
        EXPECT_EQ(total, c.frames);
        EXPECT_EQ(m_queue.GetCount(), 0u);
    }
}

TEST(LoaderTables, ProgressStep) {
    struct Step {
        int64_t size;
        int step;
    } steps[] = {{-1, 50000},         {0, 2000},          {10000000, 2000},    {10000001, 5000},
                 {100000000, 5000},   {100000001, 10000}, {1000000000, 10000}, {1000000001, 20000},
                 {4000000000, 20000}, {4000000001, 50000}};
    for (const Step& s : steps)
        EXPECT_EQ(LoaderProgressStep(s.size), s.step) << s.size;
}

} // namespace

namespace {

// A classic libpcap file written by hand, in any of its forms.
struct ClassicForm {
    const char* name;
    bool bigEndian = false;
    bool nanoseconds = false;
    uint16_t minorVersion = 4;
    uint32_t snapLength = 65535;
    size_t cutBytes = 0; // bytes left off the end of the file
};

void PutWord(std::string& out, uint32_t value, bool bigEndian, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(static_cast<char>(value >> shift));
    }
}

void WriteClassicFile(const std::filesystem::path& path, const ClassicForm& form,
                      const std::vector<TestFrame>& frames) {
    std::string out;
    PutWord(out, form.nanoseconds ? 0xa1b23c4d : 0xa1b2c3d4, form.bigEndian);
    PutWord(out, 2, form.bigEndian, 2);
    PutWord(out, form.minorVersion, form.bigEndian, 2);
    PutWord(out, 0, form.bigEndian);
    PutWord(out, 0, form.bigEndian);
    PutWord(out, form.snapLength, form.bigEndian);
    PutWord(out, DLT_EN10MB, form.bigEndian);
    for (const TestFrame& frame : frames) {
        PutWord(out, static_cast<uint32_t>(frame.seconds), form.bigEndian);
        const auto fraction = static_cast<uint32_t>(frame.microseconds);
        PutWord(out, form.nanoseconds ? fraction * 1000 + 999 : fraction, form.bigEndian);
        PutWord(out, static_cast<uint32_t>(frame.bytes.size()), form.bigEndian);
        PutWord(out, static_cast<uint32_t>(frame.bytes.size()), form.bigEndian);
        out.append(frame.bytes.begin(), frame.bytes.end());
    }
    out.resize(out.size() - std::min(form.cutBytes, out.size()));
    testkit::WriteBytes(path, out);
}

// What libpcap itself reads of the file: every frame up to its end or its first error, and the
// error's text.
std::vector<TestFrame> ReadWithLibpcap(const std::filesystem::path& path, std::string& error) {
    char text[PCAP_ERRBUF_SIZE] = {};
    std::vector<TestFrame> frames;
    pcap_t* handle = pcap_open_offline(path.c_str(), text);
    if (handle == nullptr) {
        error = text;
        return frames;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int status = 0;
    while ((status = pcap_next_ex(handle, &header, &data)) == 1)
        frames.push_back({{data, data + header->caplen},
                          static_cast<int32_t>(header->ts.tv_sec),
                          static_cast<int32_t>(header->ts.tv_usec)});
    error = status == PCAP_ERROR_BREAK ? "" : pcap_geterr(handle);
    pcap_close(handle);
    return frames;
}

} // namespace

// Every form of a classic file loads frame for frame, time for time and error for error as
// libpcap reads it, however its records fall across the reader's blocks: the plain ones through
// the block reader, and from the first record that is not plain on through libpcap.
TEST_F(LoaderTest, EveryFormOfAClassicFileLoadsAsLibpcapReadsIt) {
    std::vector<TestFrame> frames;
    for (int i = 0; i < 1500; ++i) {
        const testkit::Bytes payload(static_cast<size_t>(60 + (i * 37) % 1400),
                                     static_cast<uint8_t>(i));
        frames.push_back(
            {testkit::EthernetFrame(testkit::Ipv4Datagram(
                 17, {10, 0, 0, 1}, {10, 0, 0, 2}, testkit::UdpDatagram(4000, 4002, payload))),
             1700000000 + i / 50, (i * 20011) % 1000000});
    }
    const ClassicForm forms[] = {
        {"little-endian"},
        {"big-endian", true},
        {"nanoseconds", false, true},
        {"big-endian nanoseconds", true, true},
        // Version 2.3: libpcap may turn the lengths round, and reads the file itself.
        {"version 2.3", false, false, 3},
        // Records longer than the snapshot length: libpcap cuts them, from the first one on.
        {"over the snapshot", false, false, 4, 1000},
        {"cut in a record", false, false, 4, 65535, 100},
        {"cut in a header", true, false, 4, 65535, frames.back().bytes.size() + 8},
    };
    for (const ClassicForm& form : forms) {
        SCOPED_TRACE(form.name);
        ResetCaptureCounters();
        const auto path = m_dir / "form.pcap";
        WriteClassicFile(path, form, frames);
        std::string libpcapError;
        const std::vector<TestFrame> expected = ReadWithLibpcap(path, libpcapError);
        ASSERT_FALSE(expected.empty());
        LoadFrameCounts counts;
        EXPECT_EQ(LoadEtherealFileToQueue(path.string(), m_queue, nullptr, &counts),
                  libpcapError.empty() ? LOAD_OK : LOAD_READ_ERROR);
        if (!libpcapError.empty()) {
            EXPECT_EQ(counts.openError, libpcapError);
        }
        EXPECT_EQ(counts.read, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(g_CapturedFrames, static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(Drain(CQueued_Object::kImported) == expected);
    }
}

// The frames of a classic file are windows on the blocks the file was read in, one record after
// the other, never copies; those of a pcapng file (read by libpcap) are copied once.
TEST_F(LoaderTest, ClassicFramesStayInTheBlocksTheFileWasReadIn) {
    struct Case {
        const char* file;
        bool inPlace;
    } cases[] = {{"wiki__sip-rtp-g711.pcap", true}, {"ndpi__sccp_hw_conf_register.pcapng", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(
            LoadEtherealFileToQueue(testkit::SharedTestData(c.file).string(), m_queue, nullptr),
            LOAD_OK);
        std::vector<std::unique_ptr<CQueued_Object>> queued;
        while (auto frame = m_queue.RemoveHead())
            queued.push_back(std::move(frame));
        ASSERT_GT(queued.size(), 2u);
        size_t adjacent = 0;
        for (size_t i = 1; i < queued.size(); ++i) {
            if (queued[i]->GetData() == queued[i - 1]->GetData() + queued[i - 1]->GetLength() +
                                            CPcapBlockReader::kRecordHeaderBytes)
                ++adjacent;
        }
        if (c.inPlace) {
            // Each block but the first begins with the rest of a record the last one cut.
            EXPECT_GE(adjacent + 4, queued.size() - 1);
        } else {
            EXPECT_EQ(adjacent, 0u);
        }
        // The bytes outlive the loader and its reader: the frames hold their blocks.
        for (const auto& frame : queued)
            EXPECT_EQ(frame->GetData()[12], 0x08);
    }
}

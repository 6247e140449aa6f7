#include "capture/RecordingWriter.h"

#include "capture/CaptureFile.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"
#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <thread>

using testkit::MakeFrame;
using testkit::TestFrame;

namespace {

constexpr size_t kMagic = NativeCaptureFile::kMagicSize;

class RecordingWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetRecordingFilename(Path("rec.Vora"));
        UserPrompt::SetQuiet(false);
        DiskWritesStopped = false;
        PacketDumpQueue.Start();
        PacketDumpQueue.Flush();
    }
    void TearDown() override {
        Finish();
        PacketDumpQueue.Flush();
        Configuration.SetDefaults();
        UserPrompt::SetQuiet(false);
        DiskWritesStopped = false;
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    void StartWriterThread() {
        ASSERT_TRUE(m_dump.Start("Packet_Dump", ThreadPriority::Normal,
                                 [](ThreadControl& control) { return Packet_Dump(&control); }));
    }
    // Ends the recording and lets the writer thread write out everything.
    void Finish() {
        ShutdownPacketDriver();
        m_dump.Stop();
    }
    static int Write(const TestFrame& frame) {
        pcap_pkthdr header = testkit::HeaderOf(frame);
        return Write_To_Native_Buffer(&header, frame.bytes.data());
    }
    static int WritePcap(const TestFrame& frame) {
        pcap_pkthdr header = testkit::HeaderOf(frame);
        return WritePcapRecord(&header, frame.bytes.data());
    }
    bool StartsWithMagic(const std::string& name) const {
        return testkit::ReadFile(m_dir / name).substr(0, kMagic) == NativeCaptureFile::kMagic;
    }

    testkit::TempDir m_dir;
    Thread m_dump;
};

TEST_F(RecordingWriterTest, NativeRecordingKeepsEveryFrameUpToTheSnapLength) {
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    EXPECT_EQ(GetRecordingFileName(), Path("rec.Vora"));
    std::vector<TestFrame> frames;
    size_t expectedSize = kMagic;
    for (size_t length : {1, 60, 1500, 1514, 1518, 9018, 65536}) {
        frames.push_back(MakeFrame(length, static_cast<uint8_t>(length), 1700000000 + length,
                                   static_cast<int32_t>(length)));
        EXPECT_EQ(Write(frames.back()), 1) << length;
        expectedSize += length + NativeCaptureFile::kRecordOverhead;
    }
    EXPECT_EQ(Write(MakeFrame(65537, 1)), 0);
    EXPECT_EQ(Write(MakeFrame(0, 1)), 0);
    EXPECT_EQ(Write_To_Native_Buffer(nullptr, frames[0].bytes.data()), 0);
    Finish();
    EXPECT_EQ(testkit::ReadNativeRecords(m_dir / "rec.Vora"), frames);
    EXPECT_EQ(std::filesystem::file_size(m_dir / "rec.Vora"), expectedSize);
    EXPECT_EQ(DumpFileOpen, 0);
    EXPECT_FALSE(Recording);
}

TEST_F(RecordingWriterTest, AFileWithoutRecordsHoldsOnlyTheMagic) {
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    Finish();
    EXPECT_EQ(testkit::ReadFile(m_dir / "rec.Vora"), NativeCaptureFile::kMagic);
}

TEST_F(RecordingWriterTest, BuffersGoToTheWriterOnlyPastTheThresholdAndHoldWholeRecords) {
    Configuration.SetRecordingBufferSize(1); // 1024 bytes
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    // Records of 112 bytes: nine fill 1008, the tenth passes 1024.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(Write(MakeFrame(100, static_cast<uint8_t>(i))), 1);
    EXPECT_EQ(PacketDumpQueue.GetCount(), 0u);
    ASSERT_EQ(Write(MakeFrame(100, 9)), 1);
    ASSERT_EQ(PacketDumpQueue.GetCount(), 1u);
    auto item = PacketDumpQueue.RemoveHead();
    EXPECT_EQ(item->length, 1120);
    EXPECT_EQ(item->closeMark, 0);
    EXPECT_NE(item->file, nullptr);
}

TEST_F(RecordingWriterTest, SizeRollOverNumbersOneToCountAndBindsBuffersToTheirFile) {
    Configuration.SetRecordingMaximumFileSize(1); // 1,024,000 bytes
    Configuration.SetRecordingMaximumFileCount(3);
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    // 1512-byte records: the 678th passes the limit and is the last of its file.
    constexpr int kPerFile = 678;
    constexpr int kTotal = kPerFile * 4 + 100;
    std::vector<std::string> names{GetRecordingFileName()};
    for (int i = 0; i < kTotal; ++i) {
        ASSERT_EQ(Write(MakeFrame(1500, static_cast<uint8_t>(i), i, 0)), 1);
        if (GetRecordingFileName() != names.back())
            names.push_back(GetRecordingFileName());
    }
    Finish();
    std::vector<std::string> expected{Path("rec.001.Vora"), Path("rec.002.Vora"),
                                      Path("rec.003.Vora"), Path("rec.001.Vora"),
                                      Path("rec.002.Vora")};
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "rec.004.Vora"));
    // Which frames each file ends up holding: 003 the third file, 001 the fourth, 002 the fifth.
    struct Holds {
        const char* name;
        int first;
        int count;
    } holds[] = {{"rec.003.Vora", 2 * kPerFile, kPerFile},
                 {"rec.001.Vora", 3 * kPerFile, kPerFile},
                 {"rec.002.Vora", 4 * kPerFile, 100}};
    for (const Holds& h : holds) {
        SCOPED_TRACE(h.name);
        EXPECT_TRUE(StartsWithMagic(h.name));
        auto frames = testkit::ReadNativeRecords(m_dir / h.name);
        ASSERT_EQ(static_cast<int>(frames.size()), h.count);
        EXPECT_EQ(frames.front().seconds, h.first);
        EXPECT_EQ(frames.back().seconds, h.first + h.count - 1);
        EXPECT_EQ(std::filesystem::file_size(m_dir / h.name), kMagic + 1512u * h.count);
    }
}

// With one file there is no next name: the limit ends the recording instead of truncating the
// file that is being written. Quiet mode ends it at the limit whatever the count.
TEST_F(RecordingWriterTest, TheSizeLimitEndsTheRecordingWithOneFileOrInQuietMode) {
    struct Case {
        int count;
        bool quiet;
        const char* file;
    } cases[] = {{1, false, "rec.Vora"}, {3, true, "rec.001.Vora"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto sink = std::make_shared<testkit::RecordingSink>();
        ScopedViewMessageSink installed(sink);
        Configuration.SetRecordingMaximumFileSize(1);
        Configuration.SetRecordingMaximumFileCount(c.count);
        UserPrompt::SetQuiet(c.quiet);
        StartWriterThread();
        InitializePacketDriver();
        ASSERT_EQ(Open_Dump_File(), 1);
        int taken = 0;
        while (taken < 1000 && Write(MakeFrame(1500, 1, taken, 0)) == 1)
            ++taken;
        EXPECT_EQ(taken, 677); // the 678th passes the limit, closes the file and is refused
        EXPECT_FALSE(Recording);
        EXPECT_EQ(sink->Count(UM_STOP_RECORDING), 1u);
        EXPECT_EQ(sink->Messages().at(0).target, MessageTarget::MainFrame);
        Finish();
        EXPECT_EQ(testkit::ReadNativeRecords(m_dir / c.file).size(), 678u);
        EXPECT_FALSE(std::filesystem::exists(m_dir / "rec.002.Vora"));
        UserPrompt::SetQuiet(false);
    }
}

TEST_F(RecordingWriterTest, AFolderThatCannotBeWrittenIsReportedAndNothingIsRecorded) {
    testkit::ScopedLogCapture log;
    for (bool native : {true, false}) {
        Configuration.SetRecordingFileVantoraMode(native);
        Configuration.SetRecordingFilename(Path("missing/rec.Vora"));
        InitializePacketDriver();
        EXPECT_EQ(Open_Dump_File(), 0);
        EXPECT_EQ(DumpFileOpen, 0);
        EXPECT_FALSE(Recording);
        EXPECT_EQ(Write(MakeFrame(60, 1)), 0);
        EXPECT_EQ(WritePcap(MakeFrame(60, 1)), 0);
    }
    EXPECT_EQ(log.Count("Packet Capture Thread : Could Not Create Network Record File " +
                        Path("missing/rec.Vora") + "."),
              2);
}

TEST_F(RecordingWriterTest, AWriteErrorEndsTheRecordingAndKeepsWhatWasWritten) {
    testkit::ScopedLogCapture log;
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    // A file-size limit of the process stands in for a full disk.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 100000;
    Configuration.SetRecordingBufferSize(16);
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<TestFrame> frames;
    for (int i = 0; i < 200 && Recording; ++i) {
        frames.push_back(MakeFrame(1500, static_cast<uint8_t>(i), i, 0));
        Write(frames.back());
    }
    EXPECT_TRUE(sink->WaitForCount(1));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    Finish();
    EXPECT_FALSE(Recording);
    EXPECT_EQ(sink->Count(UM_STOP_RECORDING), 1u);
    EXPECT_EQ(log.Count("Packet Dump Thread : Error writing packet capture file"), 1);
    // Every record before the failure is in the file, in order.
    auto kept = testkit::ReadNativeRecords(m_dir / "rec.Vora");
    EXPECT_GE(kept.size(), 60u);
    ASSERT_LE(kept.size(), frames.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], frames[i]) << i;
}

TEST_F(RecordingWriterTest, LibpcapRecordingIsReadBackByLibpcap) {
    Configuration.SetRecordingFileVantoraMode(false);
    Configuration.SetRecordingFilename(Path("rec.pcap"));
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    std::vector<TestFrame> frames{MakeFrame(60, 1, 100, 1), MakeFrame(1514, 2, 200, 999999),
                                  MakeFrame(9018, 3, 300, 0)};
    for (const auto& frame : frames)
        EXPECT_EQ(WritePcap(frame), 1);
    EXPECT_EQ(WritePcap(MakeFrame(0, 1)), 0);
    EXPECT_EQ(GetRecordingBytesInFile(), 60 + 1514 + 9018);
    Finish();
    EXPECT_EQ(testkit::ReadPcapRecords(m_dir / "rec.pcap"), frames);
    char error[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline((m_dir / "rec.pcap").c_str(), error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(pcap_datalink(handle), DLT_EN10MB);
    pcap_close(handle);
}

TEST_F(RecordingWriterTest, LibpcapRollOverWritesWholeNumberedFiles) {
    Configuration.SetRecordingFileVantoraMode(false);
    Configuration.SetRecordingFilename(Path("rec.pcap"));
    Configuration.SetRecordingMaximumFileSize(1);
    Configuration.SetRecordingMaximumFileCount(2);
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    // 1500-byte frames: the 683rd passes 1,024,000 bytes and is the last of its file.
    std::vector<std::string> names{GetRecordingFileName()};
    for (int i = 0; i < 683 * 2 + 10; ++i) {
        ASSERT_EQ(WritePcap(MakeFrame(1500, static_cast<uint8_t>(i), i, 0)), 1);
        if (GetRecordingFileName() != names.back())
            names.push_back(GetRecordingFileName());
    }
    Finish();
    EXPECT_EQ(names, (std::vector<std::string>{Path("rec.001.pcap"), Path("rec.002.pcap"),
                                               Path("rec.001.pcap")}));
    auto second = testkit::ReadPcapRecords(m_dir / "rec.002.pcap");
    ASSERT_EQ(second.size(), 683u);
    EXPECT_EQ(second.front().seconds, 683);
    auto third = testkit::ReadPcapRecords(m_dir / "rec.001.pcap");
    ASSERT_EQ(third.size(), 10u);
    EXPECT_EQ(third.front().seconds, 2 * 683);
}

TEST_F(RecordingWriterTest, FileNamesFollowTheCountAndTheExtension) {
    struct Case {
        std::string name;
        int count;
        std::vector<std::string> names;
    } cases[] = {
        {"rec.Vora", 1, {"rec.Vora", "rec.Vora", "rec.Vora"}},
        {"rec.Vora", 2, {"rec.001.Vora", "rec.002.Vora", "rec.001.Vora"}},
        {"rec.Vora", 0, {"rec.001.Vora", "rec.002.Vora", "rec.003.Vora"}},
        {"a.b.Vora", 3, {"a.b.001.Vora", "a.b.002.Vora", "a.b.003.Vora"}},
        {"plain", 2, {"plain.001", "plain.002", "plain.001"}},
        {"plain", 1, {"plain", "plain", "plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.count));
        Configuration.SetRecordingFilename(c.name);
        Configuration.SetRecordingMaximumFileCount(c.count);
        InitializePacketDriver();
        std::vector<std::string> names;
        for (size_t i = 0; i < c.names.size(); ++i) {
            Create_New_Filename();
            names.push_back(GetRecordingFileName());
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(RecordingWriterTest, StoppedDiskWritesEndTheRecordingOnce) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    ASSERT_EQ(Write(MakeFrame(60, 1)), 1);
    StopRecordingForDiskWrites();
    StopRecordingForDiskWrites();
    EXPECT_FALSE(Recording);
    EXPECT_EQ(sink->Count(UM_STOP_RECORDING), 1u);
    Finish();
    EXPECT_EQ(testkit::ReadNativeRecords(m_dir / "rec.Vora").size(), 1u);
}

TEST_F(RecordingWriterTest, SeveralCaptureThreadsRollOverWithoutLosingARecord) {
    Configuration.SetRecordingMaximumFileSize(1);
    Configuration.SetRecordingMaximumFileCount(0); // numbered without end
    StartWriterThread();
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    constexpr int kPerThread = 2000;
    auto writer = [](uint8_t seed) {
        for (int i = 0; i < kPerThread; ++i) {
            std::lock_guard lock(RecordingLock);
            EXPECT_EQ(DumpFileOpen, 1);
            EXPECT_EQ(Write(MakeFrame(1500, seed, i, seed)), 1);
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    Finish();
    size_t total = 0;
    int files = 0;
    for (int number = 1; std::filesystem::exists(m_dir / StrFormat("rec.%03d.Vora", number));
         ++number, ++files) {
        std::string name = StrFormat("rec.%03d.Vora", number);
        EXPECT_TRUE(StartsWithMagic(name));
        auto frames = testkit::ReadNativeRecords(m_dir / name);
        EXPECT_EQ(std::filesystem::file_size(m_dir / name), kMagic + 1512 * frames.size());
        total += frames.size();
    }
    EXPECT_EQ(files, 6); // 4000 records of 1512 bytes, 678 a file
    EXPECT_EQ(total, 2u * kPerThread);
}

// A numbered name that comes round again is truncated only after the writer thread has written
// out and closed the earlier file of that name.
TEST_F(RecordingWriterTest, AWrappedNameWaitsUntilItsEarlierFileIsWrittenOut) {
    Configuration.SetRecordingMaximumFileSize(1);
    Configuration.SetRecordingMaximumFileCount(2);
    InitializePacketDriver();
    ASSERT_EQ(Open_Dump_File(), 1);
    constexpr int kPerFile = 678;
    for (int i = 0; i < kPerFile; ++i)
        ASSERT_EQ(Write(MakeFrame(1500, 1, i, 0)), 1);
    ASSERT_EQ(GetRecordingFileName(), Path("rec.002.Vora"));
    // Nothing has written file 001 yet; the writer thread starts only while the roll-over back
    // to 001 waits for it.
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        StartWriterThread();
    });
    for (int i = kPerFile; i < 2 * kPerFile + 10; ++i)
        ASSERT_EQ(Write(MakeFrame(1500, 2, i, 0)), 1);
    late.join();
    EXPECT_EQ(DumpFileOpen, 1);
    EXPECT_EQ(GetRecordingFileName(), Path("rec.001.Vora"));
    Finish();
    auto wrapped = testkit::ReadNativeRecords(m_dir / "rec.001.Vora");
    ASSERT_EQ(wrapped.size(), 10u);
    EXPECT_EQ(wrapped.front().seconds, 2 * kPerFile);
    EXPECT_EQ(testkit::ReadNativeRecords(m_dir / "rec.002.Vora").size(), size_t{kPerFile});
}

TEST(PacketDumpThread, WithoutAControlRecordItEndsAtOnce) {
    EXPECT_EQ(Packet_Dump(nullptr), 1);
}

} // namespace

namespace {

// A chunk size cuts the recording into numbered files (with one file too): the file that passes
// it asks the frame for the next chunk once and takes frames until the frame has opened it; the
// chunk just closed keeps every frame it took, in both file kinds.
TEST_F(RecordingWriterTest, AChunkSizeAsksForTheNextChunkOnceAndNumbersTheChunks) {
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "native" : "libpcap");
        auto sink = std::make_shared<testkit::RecordingSink>();
        ScopedViewMessageSink installed(sink);
        Configuration.SetRecordingFileVantoraMode(native);
        Configuration.SetRecordingFilename(Path(native ? "chunk.Vora" : "chunk.pcap"));
        Configuration.SetRecordingMaximumFileCount(1);
        Configuration.SetRecordingMaximumChunkSize(1); // 1,024,000 bytes
        StartWriterThread();
        InitializePacketDriver();
        ASSERT_EQ(Open_Dump_File(), 1);
        const std::string first = GetRecordingFileName();
        EXPECT_EQ(first, Path(native ? "chunk.001.Vora" : "chunk.001.pcap"));
        // 1500-byte frames: about 680 fill a chunk; 800 pass it, 900 pass it further.
        for (int i = 0; i < 900; ++i) {
            const TestFrame frame = MakeFrame(1500, static_cast<uint8_t>(i), i, 0);
            ASSERT_EQ(native ? Write(frame) : WritePcap(frame), 1) << i;
        }
        EXPECT_EQ(sink->Count(UM_CREATE_CHUNK_FILE), 1u);
        EXPECT_EQ(sink->Count(UM_STOP_RECORDING), 0u);
        std::string closed;
        bool opened = false;
        ASSERT_TRUE(Next_Chunk_File(closed, opened));
        EXPECT_TRUE(opened);
        EXPECT_EQ(closed, first);
        EXPECT_EQ(GetRecordingFileName(), Path(native ? "chunk.002.Vora" : "chunk.002.pcap"));
        EXPECT_EQ(DumpFileOpen, 1);
        const TestFrame next = MakeFrame(60, 1, 1000, 0);
        EXPECT_EQ(native ? Write(next) : WritePcap(next), 1);
        Finish();
        const std::filesystem::path chunk = m_dir / (native ? "chunk.001.Vora" : "chunk.001.pcap");
        if (native)
            EXPECT_EQ(testkit::ReadNativeRecords(chunk).size(), 900u);
        else
            EXPECT_EQ(std::filesystem::file_size(chunk), 24u + 900u * (16u + 1500u));
        // After the recording no chunk is cut and no file opened.
        EXPECT_FALSE(Next_Chunk_File(closed, opened));
        EXPECT_FALSE(opened);
        EXPECT_EQ(DumpFileOpen, 0);
    }
}

} // namespace

// The programs on a disk that is full: the replay tool and `vantora -q CAPTURE` import a capture
// whose calls would fill the reports and leave traces, with the report and trace folders on
// small file systems of the test's own that hold not a byte more. Each report file's failure is
// logged once however many rows it loses, no trace file is left behind empty, and the exit
// status says that the run's outputs are not whole.
#include "tests/kit/ChildProcess.h"
#include "tests/kit/SmallDisk.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct ProgramCase {
    const char* name;
    bool replay; // the replay tool, else the program
    int exitCode;
};

class DiskFullProgramTest : public ::testing::TestWithParam<ProgramCase> {
protected:
    testkit::TempDir dir;
    fs::path folder = dir / "run";

    void SetUp() override { fs::create_directories(folder); }
};

TEST_P(DiskFullProgramTest, RowsAndTracesLostToAFullDiskAreToldOnceAndEndTheRunWithAFailure) {
    const ProgramCase& c = GetParam();
#ifndef VANTORA_REPLAY_PROGRAM
    if (c.replay)
        GTEST_SKIP() << "the replay tool is not built here";
    const char* program = VANTORA_PROGRAM;
#else
    const char* program = c.replay ? VANTORA_REPLAY_PROGRAM : VANTORA_PROGRAM;
#endif
    std::ofstream(folder / "Vantora.cfg") << "[Configuration]\nLogLevel=2\n";
    std::ofstream(folder / "Reports.cfg")
        << "[Reports]\nCall Summary=TRUE\nCall Trace=TRUE\nError Trace=TRUE\n";
    testkit::SmallDisk reports(folder / "Reports", 64 * 1024);
    if (!reports.Mounted())
        GTEST_SKIP() << reports.Problem();
    testkit::SmallDisk traces(folder / "Trace Files", 64 * 1024);
    ASSERT_TRUE(traces.Mounted()) << traces.Problem();
    ASSERT_TRUE(reports.Fill());
    ASSERT_TRUE(traces.Fill());

    const fs::path capture = testkit::SharedTestData("wiki__aaa.pcap");
    const fs::path log = c.replay ? dir / "replay.log" : folder / "Vantora.log";
    std::vector<std::string> arguments = {"-q", capture.string()};
    if (c.replay)
        arguments = {"--log", log.string(), "--reports", folder.string(), capture.string()};
    testkit::ChildProcess run;
    const fs::path output = dir / "output.txt";
    ASSERT_TRUE(run.Start(program, arguments, folder, dir / "listing.txt", {"TZ=UTC"}, output));
    const std::optional<int> status = run.Wait(120s);
    ASSERT_TRUE(status);
    const std::string said = testkit::ReadFile(output);
    ASSERT_TRUE(WIFEXITED(*status)) << *status << said;
    EXPECT_EQ(WEXITSTATUS(*status), c.exitCode) << said;
    EXPECT_NE(said.find(" trace files"), std::string::npos) << said;
    EXPECT_NE(said.find("could not be written"), std::string::npos) << said;

    const std::string text = testkit::ReadFile(log);
    EXPECT_EQ(testkit::CountOf(text, "Reports: Error Writing The Call Summary File "), 1) << text;
    EXPECT_EQ(testkit::CountOf(text, "Cannot Write Trace File"), 1) << text;
    for (const fs::path& file : testkit::FilesIn(folder / "Trace Files"))
        EXPECT_TRUE(file.extension() != ".trc" && file.extension() != ".err")
            << file << " is left behind";
}

INSTANTIATE_TEST_SUITE_P(Programs, DiskFullProgramTest,
                         ::testing::Values(ProgramCase{"Replay", true, 1},
                                           ProgramCase{"QuietImport", false, 13}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

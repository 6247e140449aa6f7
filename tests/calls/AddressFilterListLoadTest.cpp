// An address filters file that is missing, unreadable or damaged: the list stays as it was (or
// takes the sound lines), one log line per load, and the file stays as it is until the adapter
// dialog's OK.
#include "calls/AddressFilterList.h"

#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

TEST(AddressFilterListLoadTest, BadFilesLeaveTheListAndTheFileAlone) {
    testkit::ScopedLogCapture log(LOG_INFO);
    for (const BadSettingsFile& c : testkit::BadListFiles()) {
        testkit::TempDir dir;
        const fs::path file = dir / "Addresses.flt";
        c.Make(file);
        const std::string before = testkit::Fingerprint(file);

        CAddressFilterList filters;
        filters.AddFilter("10.0.0.1", true);
        EXPECT_TRUE(filters.Load(file.string())) << c.name;
        EXPECT_EQ(filters.GetCount(), 1u) << c.name;
        EXPECT_EQ(filters.GetLoadStatus(), c.status) << c.name;
        EXPECT_EQ(log.Count("The address filters file " + file.string()), 1) << c.name;
        EXPECT_EQ(log.Count(c.problemPart), 1) << c.name;

        EXPECT_FALSE(filters.Save(file.string())) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
    }
}

TEST(AddressFilterListLoadTest, DamagedLinesAreSkippedToldOnceAndKept) {
    testkit::ScopedLogCapture log(LOG_INFO);
    testkit::TempDir dir;
    const std::string path = (dir / "Addresses.flt").string();
    const std::string text = "10.0.0.1=on\n"
                             "no equals sign\n"
                             "10.0.0.2=maybe\n"
                             "\n"
                             "10.0.0.3=off\n";
    std::ofstream(path) << text;
    CAddressFilterList filters;
    EXPECT_TRUE(filters.Load(path));
    EXPECT_EQ(filters.GetCount(), 2u);
    EXPECT_EQ(filters.GetLoadStatus(), LoadStatus::Malformed);
    EXPECT_EQ(log.Count("The address filters file " + path +
                        " is damaged (line 2 is not an address, \"=\" and on or off: 'no equals "
                        "sign', and 1 more problems)"),
              1);
    EXPECT_FALSE(filters.Save(path));
    EXPECT_EQ(testkit::ReadFile(path), text);

    // The adapter dialog closed with OK.
    filters.ClearLoadProblem();
    ASSERT_TRUE(filters.Save(path));
    EXPECT_EQ(testkit::ReadFile(path), "10.0.0.1=on\n10.0.0.3=off\n");
}

TEST(AddressFilterListLoadTest, MissingFileIsToldAsInformation) {
    testkit::ScopedLogCapture log(LOG_INFO);
    testkit::TempDir dir;
    const std::string path = (dir / "Addresses.flt").string();
    CAddressFilterList filters;
    EXPECT_FALSE(filters.Load(path));
    EXPECT_EQ(filters.GetLoadStatus(), LoadStatus::Missing);
    EXPECT_EQ(log.Count("does not exist; the defaults are used"), 1);
    filters.AddFilter("10.0.0.0/8", true);
    EXPECT_TRUE(filters.Save(path));
}

} // namespace

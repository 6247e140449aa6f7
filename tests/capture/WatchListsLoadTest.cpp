// Watch and call-filter files that are missing, unreadable or hold binary data: the lists stay
// as they were, one log line per load, and the file stays as it is until the dialog's OK.
#include "capture/WatchLists.h"

#include "core/Configuration.h"
#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

class WatchListsLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetWatchesFile(m_watches.string());
        Configuration.SetCallFiltersFile(m_filters.string());
    }
    void TearDown() override {
        WatchesFileState().Clear();
        CallFiltersFileState().Clear();
        Configuration.SetDefaults();
    }

    testkit::TempDir m_dir;
    fs::path m_watches = m_dir / "Watches.lst";
    fs::path m_filters = m_dir / "CallFilters.lst";
    testkit::ScopedLogCapture m_log{LOG_INFO};
};

TEST_F(WatchListsLoadTest, BadFilesLeaveTheListsAndTheFilesAlone) {
    for (const BadSettingsFile& c : testkit::BadListFiles()) {
        testkit::TempDir dir;
        const fs::path watchesFile = dir / "Watches.lst";
        const fs::path filtersFile = dir / "CallFilters.lst";
        Configuration.SetWatchesFile(watchesFile.string());
        Configuration.SetCallFiltersFile(filtersFile.string());
        c.Make(watchesFile);
        c.Make(filtersFile);
        const std::string watchesBefore = testkit::Fingerprint(watchesFile);
        const std::string filtersBefore = testkit::Fingerprint(filtersFile);

        CWatchMap watches{{"kept", nullptr}};
        CStringList filters;
        filters.AddTail("kept");
        EXPECT_EQ(LoadWatches(watches), 0) << c.name;
        EXPECT_EQ(LoadCallFilters(filters), 0) << c.name;
        EXPECT_EQ(watches.size(), 1u) << c.name;
        EXPECT_EQ(filters.GetCount(), 1u) << c.name;
        EXPECT_EQ(WatchesFileState().GetStatus(), c.status) << c.name;
        EXPECT_EQ(CallFiltersFileState().GetStatus(), c.status) << c.name;
        EXPECT_EQ(m_log.Count("The watches file " + watchesFile.string()), 1) << c.name;
        EXPECT_EQ(m_log.Count("The call filters file " + filtersFile.string()), 1) << c.name;
        EXPECT_EQ(m_log.Count(c.problemPart), 2) << c.name;

        EXPECT_EQ(SaveWatches(watches), 0) << c.name;
        EXPECT_EQ(SaveCallFilters(filters), 0) << c.name;
        EXPECT_EQ(testkit::Fingerprint(watchesFile), watchesBefore) << c.name;
        EXPECT_EQ(testkit::Fingerprint(filtersFile), filtersBefore) << c.name;
    }
}

TEST_F(WatchListsLoadTest, TheDialogsOkReplacesABinaryFile) {
    using namespace std::string_literals;
    std::ofstream(m_watches, std::ios::binary) << "alice\n\0\0\0"s;
    CWatchMap watches;
    ASSERT_EQ(LoadWatches(watches), 0);
    watches["bob"] = nullptr;
    EXPECT_EQ(SaveWatches(watches), 0);
    WatchesFileState().Clear();
    ASSERT_EQ(SaveWatches(watches), 1);
    EXPECT_EQ(testkit::ReadFile(m_watches), "bob\n");
}

TEST_F(WatchListsLoadTest, MissingFileIsToldAndSoundFileReadSilently) {
    CStringList filters;
    EXPECT_EQ(LoadCallFilters(filters), 0);
    EXPECT_EQ(CallFiltersFileState().GetStatus(), LoadStatus::Missing);
    EXPECT_EQ(m_log.Count("The call filters file " + m_filters.string() +
                          " does not exist; the defaults are used"),
              1);
    filters.AddTail("sip:alice@example.com");
    ASSERT_EQ(SaveCallFilters(filters), 1) << "a missing file is written at the first save";

    CStringList loaded;
    EXPECT_EQ(LoadCallFilters(loaded), 1);
    EXPECT_EQ(CallFiltersFileState().GetStatus(), LoadStatus::Read);
    EXPECT_EQ(CallFiltersFileState().GetProblem(), "");
    EXPECT_EQ(m_log.Count("The call filters file"), 1);
}

TEST_F(WatchListsLoadTest, LinesOfExactlyOnePieceAreFollowedByAnEmptyOne) {
    // As a text stream hands the file out in pieces of 1022 characters.
    std::ofstream(m_filters, std::ios::binary) << std::string(1021, 'a') << "\n"
                                               << std::string(1022, 'b') << "\n";
    CStringList filters;
    ASSERT_EQ(LoadCallFilters(filters), 1);
    ASSERT_EQ(filters.GetCount(), 3u);
    EXPECT_EQ(filters[0], std::string(1021, 'a'));
    EXPECT_EQ(filters[1], std::string(1022, 'b'));
    EXPECT_EQ(filters[2], "");
}

} // namespace

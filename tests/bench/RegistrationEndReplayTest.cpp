// The replay program on registrations that end in the capture (tests/data/calls/, cut from
// shared captures with editcap): each ends at the capture time of the message that ended it, to
// the microsecond, as calls do (`tshark -r F -T fields -e frame.time_epoch -e _ws.col.Info`).
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct EndedRegistrations {
    const char* file;
    std::vector<std::string> registrations; // the "registration" lines
};

void PrintTo(const EndedRegistrations& c, std::ostream* out) {
    *out << c.file;
}

const EndedRegistrations kCaptures[] = {
    // wiki__aaa.pcap frames 19-20 and 30-32: REGISTER (1120469572.844249) answered 401
    // (1120469572.981006); REGISTER (1120469590.259876), 100, 403 Wrong password
    // (1120469590.455801).
    {"sip-registrations-refused.pcap",
     {"registration\tSIP\tvoi18063\tUnregistered\t2005-07-04 09:32:52.844249\t2005-07-04 "
      "09:32:52.981006\t-\t212.242.33.35",
      "registration\tSIP\tvoi18063\tError\t2005-07-04 09:33:10.259876\t2005-07-04 "
      "09:33:10.455801\t-\t212.242.33.35"}},
    // wiki__SIP_CALL_RTP_G711.pcap frames 135-136: RRQ (1105725486.722359) and its RRJ
    // (1105725486.724944).
    {"h323-registration-rejected.pcap",
     {"registration\tH.323\t-\tError\t2005-01-14 17:58:06.722359\t2005-01-14 "
      "17:58:06.724944\t-\t200.57.7.195"}},
};

class RegistrationEndReplayTest : public ::testing::TestWithParam<EndedRegistrations> {
protected:
    testkit::TempDir dir;

    std::string Replay(const std::string& capture) {
        testkit::ChildProcess replay;
        const std::filesystem::path output = dir / "listing.txt";
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, {testkit::TestData(capture).string()}, dir.Path(),
                          output, {"TZ=UTC"}))
            return "(not started)";
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return "(failed)";
        return testkit::ReadFile(output);
    }
};

TEST_P(RegistrationEndReplayTest, ARegistrationEndsAtItsMessagesMicrosecond) {
    const EndedRegistrations& expected = GetParam();
    const std::string listing = Replay(std::string("calls/") + expected.file);
    std::vector<std::string> registrations;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("registration\t", 0) == 0)
            registrations.push_back(line);
    }
    EXPECT_EQ(registrations, expected.registrations) << listing;
}

INSTANTIATE_TEST_SUITE_P(CutCaptures, RegistrationEndReplayTest, ::testing::ValuesIn(kCaptures));

} // namespace

// The replay program on the shared captures with H.225.0 RAS: the registrations and admissions
// it lists are those tshark shows (`tshark -r F -Y "udp && h225" -T fields -e frame.time_epoch
// -e ip.src -e ip.dst -e _ws.col.Info -e h225.h323_ID -e h225.conferenceID -e h225.guid`), each
// begun at the capture time of its first message, to the microsecond.
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct RasCapture {
    const char* file;
    std::vector<std::string> calls;         // the "call" lines, in listing order
    std::vector<std::string> registrations; // the "registration" lines
};

void PrintTo(const RasCapture& capture, std::ostream* out) {
    *out << capture.file;
}

const RasCapture kCaptures[] = {
    // Frames 1-19 are the call of wiki__rtp_example; an ABILIS Setup and Alerting; ARQ 63 and ACF
    // 64 (conference 003dfd30-..., 1198747080.556295) disengaged by DRQs 69 and 70; a Release
    // Complete (frame 66, 1198747081.402254) whose Setup tshark finds malformed. GCF 60 (its GRQ,
    // frame 59 at 1198747079.978922, is malformed for tshark but not for the PER rules), RRQ 61
    // and RCF 62 of 17.2.0.124 with 17.2.0.161; RRQ 71 (1331741717.182968, h323-ID 20203@am.sol,
    // dialledDigits 2098) of 10.47.208.204 with 10.47.208.50.
    {"ndpi__h323.pcap",
     {"call\tH.323\tF8FDF93ECD9ED6119AB2000476222017\tConnected\t2002-07-26 "
      "06:19:01.644134\t-\t10.1.3.143\t10.1.6.18",
      "call\tH.323\t-\tConnecting\t2006-02-15 11:06:53.763449\t-\t192.168.0.208\t-",
      "call\tH.323\t003DFD30000048338000050403020100\tDisengage\t2007-12-27 "
      "09:18:00.556295\t-\t-\t-",
      "call\tH.323\t-\tReleased\t2007-12-27 09:18:01.402254\t2007-12-27 "
      "09:18:01.402254\t17.2.0.122\t17.2.0.124"},
     {"registration\tH.323\t-\tRegistered\t2007-12-27 09:17:59.978922\t-\t-\t17.2.0.161",
      "registration\tH.323\t20203@am.sol\tRegistering\t2012-03-14 "
      "16:15:17.182968\t-\t2098\t10.47.208.50"}},
    // DRQ 11 (1233704807.800924) from 172.19.0.245 and DRQ 12 (1233704807.803830) from
    // 172.19.0.250, each with its own call reference, of one call (callIdentifier and conference
    // 80507673-a1b4-0310-1501-266714353203) first seen mid-way: one call. ARQ 219
    // (1233704810.994095, conference d5daf3e0-...) over the same addresses as DRQ 12 is a call of
    // its own; DRQ 401 disengages it. RRQs 393, 396, 400 and 409 (keepAlive, timeToLive 30) with
    // their h323-IDs, all to 172.19.0.240, that no RCF answers: still registering.
    {"wiki__allen_test.pcap",
     {"call\tH.323\t80507673A1B403101501266714353203\tDisengage\t2009-02-03 "
      "23:46:47.800924\t-\t-\t-",
      "call\tH.323\tD5DAF3E0490403100274055203600127\tDisengage\t2009-02-03 "
      "23:46:50.994095\t-\t-\t-"},
     {"registration\tH.323\tLDR_Yuma\tRegistering\t2009-02-03 23:46:57.759689\t-\t-\t172.19.0.240",
      "registration\tH.323\tCHBMG01_SS\tRegistering\t2009-02-03 "
      "23:46:57.785800\t-\t-\t172.19.0.240",
      "registration\tH.323\tADMINCSE01_SS\tRegistering\t2009-02-03 "
      "23:46:57.839182\t-\t-\t172.19.0.240",
      "registration\tH.323\tDDSBMG01_SS\tRegistering\t2009-02-03 "
      "23:46:58.239034\t-\t-\t172.19.0.240"}},
    // The project's cuts of the shared captures (tests/data/accuracy/h323, make_fixtures.py).
    // wiki__SIP_CALL_RTP_G711.pcap frames 135-140, 390-395, 1990-1995 and 2445-2452: each
    // endpoint sends a keep-alive RRQ (no alias, 1105725486.722359 and 1105725489.597975) that an
    // RRJ refuses, then its full RRQ (h323-ID "america" 1105725486.727857, "Ivan"
    // 1105725489.603940) that an RCF confirms; the second round's RRJs answer keep-alives again
    // (requestSeqNum 1311 and 1634) and end neither registration.
    {"accuracy/h323/ras-keepalive-rejected.pcap",
     {},
     {"registration\tH.323\t-\tError\t2005-01-14 17:58:06.722359\t2005-01-14 "
      "17:58:06.724944\t-\t200.57.7.195",
      "registration\tH.323\tamerica\tRegistered\t2005-01-14 "
      "17:58:06.727857\t-\t-\t200.57.7.195",
      "registration\tH.323\t-\tError\t2005-01-14 17:58:09.597975\t2005-01-14 "
      "17:58:09.600473\t-\t200.57.7.195",
      "registration\tH.323\tIvan\tRegistered\t2005-01-14 17:58:09.603940\t-\t-\t200.57.7.195"}},
    // wiki__allen_test.pcap frames 393-409: the four unanswered keep-alive RRQs, as in the whole
    // capture, and DRQ 401 of a call whose ARQ the cut leaves out (1233704818.039366).
    {"accuracy/h323/ras-keepalive-unanswered.pcap",
     {"call\tH.323\tD5DAF3E0490403100274055203600127\tDisengage\t2009-02-03 "
      "23:46:58.039366\t-\t-\t-"},
     {"registration\tH.323\tLDR_Yuma\tRegistering\t2009-02-03 23:46:57.759689\t-\t-\t172.19.0.240",
      "registration\tH.323\tCHBMG01_SS\tRegistering\t2009-02-03 "
      "23:46:57.785800\t-\t-\t172.19.0.240",
      "registration\tH.323\tADMINCSE01_SS\tRegistering\t2009-02-03 "
      "23:46:57.839182\t-\t-\t172.19.0.240",
      "registration\tH.323\tDDSBMG01_SS\tRegistering\t2009-02-03 "
      "23:46:58.239034\t-\t-\t172.19.0.240"}},
    // wiki__allen_test.pcap frames 11-12: the two DRQs of one call, alone.
    {"accuracy/h323/ras-disengage-first.pcap",
     {"call\tH.323\t80507673A1B403101501266714353203\tDisengage\t2009-02-03 "
      "23:46:47.800924\t-\t-\t-"},
     {}},
    // ndpi__h323.pcap frames 65-66 (a Setup tshark finds malformed, the Release Complete of
    // 17.2.0.122 at 1198747081.402254 that ends the call) and the caller's own Release Complete
    // 10 ms later: still the one call.
    {"accuracy/h323/release-complete-both-sides.pcap",
     {"call\tH.323\t-\tReleased\t2007-12-27 09:18:01.402254\t2007-12-27 "
      "09:18:01.402254\t17.2.0.122\t17.2.0.124"},
     {}},
};

class RasReplayProgramTest : public ::testing::TestWithParam<RasCapture> {
protected:
    testkit::TempDir dir;

    // The lines of the replay's listing that begin with `kind` and a tab.
    static std::vector<std::string> LinesOf(const std::string& listing, const std::string& kind) {
        std::vector<std::string> lines;
        size_t begin = 0;
        while (begin < listing.size()) {
            size_t end = listing.find('\n', begin);
            if (end == std::string::npos)
                end = listing.size();
            std::string line = listing.substr(begin, end - begin);
            if (line.rfind(kind + "\t", 0) == 0)
                lines.push_back(std::move(line));
            begin = end + 1;
        }
        return lines;
    }

    std::string Replay(const std::string& capture) {
        testkit::ChildProcess replay;
        const std::filesystem::path output = dir / "listing.txt";
        // The project's own fixtures are named by their path under tests/data.
        const std::filesystem::path path = capture.find('/') != std::string::npos
                                               ? testkit::TestData(capture)
                                               : testkit::SharedTestData(capture);
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, {path.string()}, dir.Path(), output, {"TZ=UTC"}))
            return "(not started)";
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return "(failed)";
        return testkit::ReadFile(output);
    }
};

TEST_P(RasReplayProgramTest, ListsTheRegistrationsAndAdmissionsTsharkShows) {
    const RasCapture& expected = GetParam();
    const std::string listing = Replay(expected.file);
    EXPECT_EQ(LinesOf(listing, "call"), expected.calls) << listing;
    EXPECT_EQ(LinesOf(listing, "registration"), expected.registrations) << listing;
    EXPECT_NE(listing.find("Registrations refused by the limit: 0\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, RasReplayProgramTest, ::testing::ValuesIn(kCaptures));

} // namespace

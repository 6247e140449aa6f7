// The remote-probe call summary: a peer document read into a call summary record fills the
// signalling, audio and video lists of the summary page; the protocol's captions, the graded
// scores, the lost and duplicate rows and the type-of-service names follow the record.
#include "ui/model/RemoteCallSummaryFill.h"

#include "reports/CallSummary.h"
#include "tests/kit/TestPaths.h"
#include "ui/model/DetailPanelSets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct Page {
    std::unique_ptr<CDetailList> signaling, audio, video;
    Page() {
        const std::vector<DetailPageSpec> pages = OtherDetailPages(2801, true);
        for (const DetailPageSpec& page : pages)
            for (const DetailListSpec& list : page.lists) {
                auto made = std::make_unique<CDetailList>(list);
                (list.id == 5561 ? signaling : list.id == 5562 ? audio : video) = std::move(made);
            }
    }
    void Fill(const CCallSummary* summary) {
        FillRemoteCallSummary(*signaling, *audio, *video, summary);
    }
};

CCallSummary FromFixture() {
    std::ifstream file(testkit::TestData("detail/remote-call-summary.xml"));
    std::stringstream text;
    text << file.rdbuf();
    CCallSummary summary;
    summary.FromXml(text.str());
    return summary;
}

TEST(RemoteCallSummaryFillTest, APeerDocumentFillsTheSummaryPage) {
    Page page;
    ASSERT_TRUE(page.signaling && page.audio && page.video);
    const CCallSummary summary = FromFixture();
    ASSERT_EQ(summary[CCallSummary::protocol], "SIP");
    page.Fill(&summary);
    struct Cell {
        CDetailList* list;
        int row;
        int column;
        const char* text;
    };
    const Cell cells[] = {
        {page.signaling.get(), 0, 1, "127.0.0.1"},
        {page.signaling.get(), 1, 0, "Src ID"},
        {page.signaling.get(), 1, 1, "sip:alice@127.0.0.1"},
        {page.signaling.get(), 2, 1, "Alice"},
        {page.signaling.get(), 6, 0, "Dest Name"},
        {page.signaling.get(), 6, 1, "Bob"},
        {page.signaling.get(), 8, 1, "2026-12-17 08:00:00"},
        {page.signaling.get(), 9, 1, "2026-12-17 08:00:30"},
        {page.signaling.get(), 10, 1, "00:00:30"},
        {page.signaling.get(), 12, 1, "Destination"},
        {page.signaling.get(), 14, 1, "probe-b"},
        // The grade in two characters, eight blanks, the score in seven.
        {page.signaling.get(), 16, 1, "A          97.500"},
        {page.signaling.get(), 17, 1, "B+     88.000"},
        {page.signaling.get(), 18, 1, "F      59.900"},
        {page.signaling.get(), 19, 1, "A-   91.000"},
        {page.audio.get(), 0, 1, "127.0.0.1:6000"},
        {page.audio.get(), 1, 1, "G.711 U-Law"},
        {page.audio.get(), 2, 1, "1500"},
        {page.audio.get(), 3, 1, "0.250"},
        {page.audio.get(), 6, 0, "Src Duplicate Packets"},
        {page.audio.get(), 6, 1, "12"},
        {page.audio.get(), 8, 1, "93"},
        {page.audio.get(), 9, 1, "4.400"},
        {page.audio.get(), 13, 1, "127.0.0.2:7000"},
        {page.audio.get(), 19, 0, "Dest Lost Packets"},
        {page.audio.get(), 19, 1, "12"},
        // No video stream: the video list keeps its blank values.
        {page.video.get(), 0, 1, ""},
        {page.video.get(), 13, 1, ""},
    };
    for (const Cell& cell : cells)
        EXPECT_EQ(cell.list->GetText(cell.row, cell.column), cell.text)
            << "list " << cell.list->GetId() << " row " << cell.row;

    // No record: the values go, the captions stay.
    page.Fill(nullptr);
    EXPECT_EQ(page.signaling->GetText(0, 1), "");
    EXPECT_EQ(page.signaling->GetText(1, 0), "Src ID");
    EXPECT_EQ(page.audio->GetText(6, 1), "");
}

TEST(RemoteCallSummaryFillTest, RecordsOfOtherShapes) {
    struct Case {
        const char* what;
        CCallSummary::Field field;
        const char* value;
        int list; // 0 signalling, 1 audio
        int row;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {"Skinny keeps the captions", CCallSummary::protocol, "Skinny", 0, 1, 0, "Src ID / E.164"},
        {"Skinny keeps the values", CCallSummary::protocol, "Skinny", 0, 1, 1, ""},
        {"H.323 captions", CCallSummary::protocol, "H.323", 0, 2, 0, "Src H.323 ID"},
        {"the protocol is compared exactly", CCallSummary::protocol, "sip", 0, 5, 0,
         "Dest ID / E.164"},
        {"a stop time equal to the start", CCallSummary::endTime, "2026-12-17 08:00:00", 0, 9, 1,
         ""},
        {"no terminator: no scores", CCallSummary::terminator, "", 0, 16, 1, ""},
        {"a score that is no number", CCallSummary::score, "n/a", 0, 16, 1, "F             n/a"},
        {"TOS 184", CCallSummary::srcAudioTos, "184", 1, 7, 1, "EF (101110)"},
        {"TOS 4", CCallSummary::srcAudioTos, "4", 1, 7, 1, "Unknown (4)"},
        {"an empty TOS", CCallSummary::srcAudioTos, "", 1, 7, 1, "Default (000000)"},
        {"a document's TOS, which it does not carry", CCallSummary::srcAudioTos, "-1", 1, 7, 1,
         "Default (000000)"},
        {"a TOS that is no byte", CCallSummary::srcAudioTos, "256", 1, 7, 1, "Default (000000)"},
        {"lost 12", CCallSummary::srcAudioLost, "12", 1, 6, 0, "Src Lost Packets"},
        {"no source address: no block", CCallSummary::srcAudioDestAddress, "", 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page page;
        CCallSummary summary = FromFixture();
        summary[c.field] = c.value;
        page.Fill(&summary);
        CDetailList& list = c.list == 0 ? *page.signaling : *page.audio;
        EXPECT_EQ(list.GetText(c.row, c.column), c.text);
    }
}

} // namespace

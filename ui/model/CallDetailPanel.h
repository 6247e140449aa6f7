#pragma once

#include "ui/model/DetailChart.h"
#include "ui/model/DetailList.h"
#include "ui/model/DetailPanelSets.h"
#include "ui/model/StreamDetailFill.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVoIPCall;

// One call detail set without its windows: the lists and charts of its pages and the fill that
// writes one call into them. The set keeps, between fills, the call it showed last (compared,
// never followed) and the stream baseline the charts' per-second points are measured from.
// User-interface thread only; it reads the call without a lock while the IP thread updates it.
class CCallDetailPanel {
public:
    CCallDetailPanel(CallDetailSet set, bool voiceQuality);

    CallDetailSet GetSet() const { return m_set; }
    bool HasVoiceQuality() const { return m_voiceQuality; }
    const std::vector<DetailPageSpec>& GetPages() const { return m_pages; }

    // The list of a role, or null when the set has none (Audio QoS without the library).
    CDetailList* FindList(DetailListRole role);
    const CDetailList* FindList(DetailListRole role) const;
    // The list with this id on the page of this caption (ids repeat between pages).
    CDetailList* FindList(const std::string& page, int id);
    // The chart with this id, or null.
    CDetailChart* FindChart(int id);
    std::vector<std::unique_ptr<CDetailChart>>& Charts() { return m_charts; }

    // A row of the set's list was selected: the panels are blanked, the baseline zeroed, the
    // call metrics rows relabelled by the call's protocol, then the call is shown.
    void OnSelect(const std::shared_ptr<CVoIPCall>& call);
    // One fill from the call (the refresh passes the list's selected call); null runs the
    // no-call path.
    void Fill(const std::shared_ptr<CVoIPCall>& call);
    // Blanks every value the set shows; captions stay.
    void Reset();

    // The call of the last fill, or null (after the no-call path, or once that call is gone).
    const CVoIPCall* GetLastShownCall() const { return m_lastShown.lock().get(); }

private:
    // What the baseline keeps of each RTP stream from the previous fill.
    struct StreamBaseline {
        int64_t lastPacket = 0; // microseconds
        int64_t packets = 0;
        int64_t bytes = 0;
    };
    // The call's six RTP streams in the order of their channels, then the four RTCP streams.
    enum Stream {
        kSourceAudio,
        kDestAudio,
        kSourceVideo,
        kDestVideo,
        kSourceData,
        kDestData,
        kStreamCount
    };
    enum RtcpStream {
        kSourceAudioRtcp,
        kDestAudioRtcp,
        kSourceVideoRtcp,
        kDestVideoRtcp,
        kRtcpCount
    };
    struct MediaSnapshot {
        RtpStreamSnapshot rtp[kStreamCount];
        RtcpStreamSnapshot rtcp[kRtcpCount];
        StreamInterval interval[kStreamCount];
    };

    void ShowNoCall();
    void TakeSnapshot(CVoIPCall& call, MediaSnapshot& media);
    void FillMedia(MediaSnapshot& media);
    void FillPass(MediaSnapshot& media, StreamPass pass);
    void AddChartPoints(const MediaSnapshot& media);
    // Notes the times of the extremes that changed since the last fill of the same call.
    void NoteExtremes(const MediaSnapshot& media, bool sameCall);
    void ResetCharts();

    CallDetailSet m_set;
    bool m_voiceQuality;
    std::vector<DetailPageSpec> m_pages;
    std::vector<std::unique_ptr<CDetailList>> m_lists;
    std::vector<std::string> m_listPages; // the page of each list, by index
    std::vector<std::unique_ptr<CDetailChart>> m_charts;
    // Weak: a call that went cannot be taken for a new one that got its address.
    std::weak_ptr<const CVoIPCall> m_lastShown;
    StreamBaseline m_baseline[kStreamCount] = {};
    // The extremes each stream's series showed at the last fill, and when they changed.
    struct SeenExtremes {
        bool seen = false;
        double min[3] = {};
        double max[3] = {};
    };
    SeenExtremes m_seenExtremes[kStreamCount];
    StreamExtremeTimes m_extremeTimes[kStreamCount];
};

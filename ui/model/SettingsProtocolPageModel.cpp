#include "ui/model/SettingsProtocolPageModel.h"

#include "core/Configuration.h"

namespace {

constexpr std::array<CSettingsProtocolPageModel::BoxRow, CSettingsProtocolPageModel::kBoxCount>
    kBoxes{{
        {1043, "Analyze SIP Traffic", "VoIP Calls"},
        {1044, "Analyze H.323 Traffic", "VoIP Calls"},
        {1045, "Analyze Media Streams", "VoIP Calls"},
        {1153, "Analyze Rogue Audio Streams", "RTP Streams"},
        {1154, "Analyze Rogue Video Streams", "RTP Streams"},
    }};

} // namespace

std::span<const CSettingsProtocolPageModel::BoxRow> CSettingsProtocolPageModel::Boxes() {
    return kBoxes;
}

CSettingsProtocolPageModel::Checks CSettingsProtocolPageModel::Load(const CConfiguration& options) {
    return {options.AnalyzeSIP(), options.AnalyzeH323(), options.AnalyzeMedia(),
            options.AnalyzeRogueAudio(), options.AnalyzeRogueVideo()};
}

void CSettingsProtocolPageModel::Store(const Checks& checks, CConfiguration& options) {
    options.SetAnalyzeSIP(checks[0]);
    options.SetAnalyzeH323(checks[1]);
    options.SetAnalyzeMedia(checks[2]);
    options.SetAnalyzeRogueAudio(checks[3]);
    options.SetAnalyzeRogueVideo(checks[4]);
    options.LogOptions();
}

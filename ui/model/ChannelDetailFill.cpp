#include "ui/model/ChannelDetailFill.h"

#include "capture/PacketText.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "ui/model/RowTexts.h"

namespace {

constexpr int64_t kMinimumSamples = 26;

std::string Decimals(double value, int decimals) {
    std::string text;
    FormatDecimalThousandsString(value, decimals, text);
    return text;
}

double PictureRate(const RtpStreamSnapshot& stream) {
    const double seconds =
        static_cast<double>(stream.lastPacketTime - stream.firstPacketTime) / 1'000'000.0;
    if (stream.pictures <= 0 || seconds <= 0)
        return 0;
    return static_cast<double>(stream.pictures) / seconds;
}

} // namespace

std::string FormatMediaType(const RtpStreamSnapshot& stream) {
    return StrFormat("%s  (%d)", stream.mediaType.c_str(), stream.payloadType);
}

void FillChannelMetrics(CDetailList& list, ChannelKind kind, const RtpStreamSnapshot& stream) {
    if (!stream.exists)
        return;
    if (stream.interval.count < kMinimumSamples) {
        for (int row = 0; row < list.GetRowCount(); ++row)
            for (int column = 1; column < list.GetColumnCount(); ++column)
                list.SetText(row, column, std::string());
        return;
    }
    const int decimals = kind == ChannelKind::Audio ? 2 : 3;
    const auto put = [&](int row, double average, const MetricFigures& metric) {
        list.SetText(row, 1, Decimals(average, decimals));
        list.SetText(row, 2, Decimals(metric.min, decimals));
        list.SetText(row, 3, Decimals(metric.max, decimals));
    };
    put(0, stream.jitter.last, stream.jitter);
    put(1, stream.interval.mean, stream.interval);
    put(2, stream.bandwidth.mean, stream.bandwidth);
}

void FillChannelParameters(CDetailList& list, ChannelKind kind, const RtpStreamSnapshot& stream,
                           double currentBandwidth) {
    if (!stream.exists || stream.packets <= 0)
        return;
    int row = 0;
    const auto put = [&](std::string text) { list.SetText(row++, 1, std::move(text)); };
    put(stream.address);
    put(StrFormat("%d", stream.port));
    put(FormatMediaType(stream));
    put(GetDSCPName(stream.tos));
    put(FormatCount(stream.packets));
    put(stream.lostPackets < 0 ? std::string("0") : FormatCount(stream.lostPackets));
    put(stream.lostPackets < 0 ? FormatCount(-stream.lostPackets) : std::string("0"));
    put(FormatCount(stream.earlyPackets));
    put(FormatCount(stream.latePackets));
    if (kind == ChannelKind::Audio) {
        put(Decimals(stream.audioPerPacketMs, 0));
        put(FormatCount(stream.framesPerPacket));
        put(stream.dtmfDigits);
    } else {
        put(FormatCount(stream.pictures));
        put(Decimals(PictureRate(stream), 3));
    }
    put(Decimals(currentBandwidth, 2));
    put(Decimals(stream.burstLoss.max, 0));
    put(FormatCount(stream.payloadBytes));
}

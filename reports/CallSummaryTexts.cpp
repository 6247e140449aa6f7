// The tab lines of a call summary: the 62 columns that the call reports and the peer
// notifications carry (read back from another probe's Call Summary report too), and the
// extended line that a receiver reads back.
#include "reports/CallSummary.h"

#include "platform/TextEscaping.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using S = CCallSummary;

// Appends the fields first..last in order.
void AddRange(std::vector<S::Field>& order, int first, int last) {
    for (int field = first; field <= last; ++field)
        order.push_back(static_cast<S::Field>(field));
}

// The columns both lines share after their head: parties, then the streams with their
// reported figures, source audio, destination audio, source video, destination video.
void AddCallAndStreams(std::vector<S::Field>& order) {
    order.push_back(S::protocol);
    AddRange(order, S::sourceAddress, S::srcAudioLost);
    AddRange(order, S::srcAudioReportedJitter, S::srcAudioReportedLoss);
    AddRange(order, S::dstAudioFormat, S::dstAudioLost);
    AddRange(order, S::dstAudioReportedJitter, S::dstAudioReportedLoss);
    AddRange(order, S::srcVideoFormat, S::srcVideoLost);
    AddRange(order, S::srcVideoReportedJitter, S::srcVideoReportedLoss);
    AddRange(order, S::dstVideoFormat, S::dstVideoLost);
    AddRange(order, S::dstVideoReportedJitter, S::dstVideoReportedLoss);
}

const std::vector<S::Field>& TabOrder() {
    static const std::vector<S::Field> order = [] {
        std::vector<S::Field> fields;
        AddRange(fields, S::duration, S::errorCode);
        AddCallAndStreams(fields);
        return fields;
    }();
    return order;
}

const std::vector<S::Field>& ExtendedTabOrder() {
    static const std::vector<S::Field> order = [] {
        std::vector<S::Field> fields;
        AddRange(fields, S::duration, S::errorText);
        AddCallAndStreams(fields);
        AddRange(fields, S::score, S::mediaScore);
        AddRange(fields, S::srcAudioDestAddress, S::dstVideoSsrc);
        AddRange(fields, S::sourcePort, S::destCause);
        return fields;
    }();
    return order;
}

// A TAB or a line break inside a text would split its column or the line: they become blanks.
void AppendColumn(std::string& out, const std::string& text) {
    out += EscapeTsvCell(text);
    out.push_back('\t');
}

} // namespace

std::string& CCallSummary::FormatTabText(std::string& out, int layout) const {
    if (layout != 1 && layout != 2)
        return out;
    std::string line;
    for (Field field : TabOrder())
        AppendColumn(line, (*this)[field]);
    line.push_back('\n');
    out = std::move(line);
    return out;
}

std::string& CCallSummary::NextTabToken(std::string& source, std::string& token) {
    token.clear();
    if (source.empty())
        return token;
    const size_t tab = source.find('\t');
    if (tab == std::string::npos) {
        token = std::move(source);
        source.clear();
        return token;
    }
    token = source.substr(0, tab);
    source.erase(0, tab + 1);
    return token;
}

void CCallSummary::FromTabText(const std::string& line) {
    std::string rest = line;
    std::string token;
    for (Field field : ExtendedTabOrder())
        (*this)[field] = NextTabToken(rest, token);
}

bool CCallSummary::FromReportTabText(const std::string& line) {
    std::string_view rest = line;
    if (rest.ends_with('\n'))
        rest.remove_suffix(1);
    if (rest.ends_with('\r'))
        rest.remove_suffix(1);
    // Every column, the last one too, ends in its TAB.
    const std::vector<Field>& order = TabOrder();
    if (std::count(rest.begin(), rest.end(), '\t') != static_cast<long>(order.size()) ||
        !rest.ends_with('\t'))
        return false;
    for (Field field : order) {
        const size_t tab = rest.find('\t');
        (*this)[field] = std::string(rest.substr(0, tab));
        rest.remove_prefix(tab + 1);
    }
    return true;
}

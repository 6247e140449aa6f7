#include "ui/model/WatchDialogModel.h"

#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool HoldsIgnoringCase(const std::vector<std::string>& list, const std::string& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return SameIgnoringCase(entry, text); });
}

std::string WithoutLeadingBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Four groups of one to three digits separated by dots.
bool ReadAddress(const std::string& text, std::array<int, 4>& parts) {
    size_t at = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        const size_t start = at;
        int value = 0;
        while (at < text.size() && IsDigitChar(text[at]) && at - start < 3)
            value = value * 10 + (text[at++] - '0');
        if (at == start)
            return false;
        parts[i] = value;
    }
    return at == text.size();
}

// The multiple add's walk: adds each new value (not listed, case-blind) until `limit` were
// added or `next` says the walk is over.
class RangeWalk {
public:
    RangeWalk(const std::vector<std::string>& listed, size_t limit)
        : m_listed(listed), m_limit(limit) {}

    bool Full() const { return m_added.size() >= m_limit; }
    void Add(const std::string& value) {
        if (!HoldsIgnoringCase(m_listed, value) && !HoldsIgnoringCase(m_added, value))
            m_added.push_back(value);
    }
    std::vector<std::string> Take() { return std::move(m_added); }

private:
    const std::vector<std::string>& m_listed;
    size_t m_limit;
    std::vector<std::string> m_added;
};

} // namespace

std::string NextRangeValue(const std::string& text, int step) {
    std::array<int, 4> parts{};
    if (ReadAddress(text, parts)) {
        parts[3] += step;
        for (size_t i = 3; i > 0; --i)
            while (parts[i] > 255) {
                parts[i] -= 255;
                ++parts[i - 1];
            }
        if (parts[0] > 255)
            return "255.255.255.255";
        return StrFormat("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    }
    if (step == 0)
        return text;
    size_t start = text.size();
    while (start > 0 && IsDigitChar(text[start - 1]) && text.size() - start < 9)
        --start;
    if (start == text.size())
        return text + std::to_string(step);
    const std::string digits = text.substr(start);
    const long long value = std::stoll(digits) + step;
    return text.substr(0, start) + StrFormat("%0*lld", static_cast<int>(digits.size()), value);
}

uint64_t IPAddressRangeKey(const std::string& text) {
    static constexpr std::array<uint64_t, 4> kWeights{1000000000, 1000000, 1000, 1};
    uint64_t key = 0;
    size_t at = 0;
    for (size_t i = 0; i < kWeights.size(); ++i) {
        uint64_t part = 0;
        // A part of more than nine digits reads as its first nine.
        for (size_t digits = 0; at < text.size() && IsDigitChar(text[at]); ++at, ++digits)
            if (digits < 9)
                part = part * 10 + static_cast<uint64_t>(text[at] - '0');
        if (i < 3) {
            if (at >= text.size() || text[at] != '.')
                return 0;
            ++at;
        }
        key += part * kWeights[i];
    }
    return key;
}

std::vector<std::string> RangeValues(const std::string& fromText, const std::string& to,
                                     const std::vector<std::string>& listed, size_t limit) {
    RangeWalk walk(listed, limit);
    const std::string from = WithoutLeadingBlanks(fromText);
    // Nothing to walk from: no number, address or text to step.
    if (from.empty() || from.find_first_not_of('.') == std::string::npos)
        return {};
    std::string current = from;
    if (IsNumber(from)) {
        walk.Add(current);
        // A number never grows past both ends' widths before it reaches To, so a longer one
        // means the walk can no longer get there.
        const size_t widest = std::max(from.size(), to.size());
        while (!walk.Full()) {
            std::string padded = current;
            if (padded.size() < to.size())
                padded.insert(0, to.size() - padded.size(), '0');
            if (!(padded < to))
                break;
            const std::string before = current;
            IncrementDecimalText(current);
            if (current == before || current.size() > widest)
                break;
            walk.Add(current);
        }
        return walk.Take();
    }
    const bool address = IsValidIPAddress(from.c_str());
    const uint64_t toKey = IPAddressRangeKey(to);
    int step = 0;
    while (!walk.Full()) {
        if (address ? IPAddressRangeKey(current) >= toKey
                    : current.size() >= to.size() && !(current < to))
            break;
        std::string next = NextRangeValue(current, step);
        // 255.255.255.255 has no address after it.
        if (step != 0 && next == current)
            break;
        step = 1;
        current = std::move(next);
        walk.Add(current);
    }
    return walk.Take();
}

void CWatchDialogModel::Load(Mode mode, const CConfiguration& options,
                             const std::vector<std::string>& list) {
    m_mode = mode;
    switch (mode) {
    case Mode::Watches:
        m_entries = LocalWatches();
        persistent = options.GetPersistentWatches();
        caseSensitive = options.GetCaseSensitiveWatchSearches();
        matchPattern = options.GetPatternMatchWatches();
        break;
    case Mode::CallFilters: {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        m_entries.assign(g_CallFilters.begin(), g_CallFilters.end());
        persistent = options.GetPersistentCallFilters();
        caseSensitive = options.GetCaseSensitiveCallFilterSearches();
        matchPattern = options.GetPatternMatchCallFilters();
        break;
    }
    case Mode::List:
        m_entries = list;
        break;
    }
    m_value.clear();
    m_from.clear();
    m_to.clear();
    m_current = -1;
    m_selected.clear();
    m_editing = false;
    m_controls = Controls{};
}

const char* CWatchDialogModel::WindowCaption() const {
    return m_mode == Mode::CallFilters ? "Call Filters" : "Watches";
}

const char* CWatchDialogModel::SingleGroupCaption() const {
    return m_mode == Mode::CallFilters ? "Add/Edit Single Call Filter" : "Add/Edit Single Watch";
}

const char* CWatchDialogModel::MultipleGroupCaption() const {
    return m_mode == Mode::CallFilters ? "Add Multiple Call Filters" : "Add Multiple Watches";
}

void CWatchDialogModel::OnChangeValue(const std::string& text) {
    m_value = text;
    m_controls.singleAddEnabled = !text.empty();
    m_controls.resetEnabled = !text.empty();
    m_controls.fromToEnabled = text.empty();
    m_controls.multipleAddEnabled = false;
}

void CWatchDialogModel::OnChangeFrom(const std::string& text) {
    m_from = text;
    OnChangeTo(m_to);
}

void CWatchDialogModel::OnChangeTo(const std::string& text) {
    m_to = text;
    m_controls.valueEnabled = m_from.empty() && m_to.empty();
    m_controls.singleAddEnabled = false;
    m_controls.resetEnabled = !m_from.empty() || !m_to.empty();
    m_controls.multipleAddEnabled = !m_from.empty() && !m_to.empty();
}

void CWatchDialogModel::OnSelChangeList(int current, const std::vector<int>& selected) {
    m_current = current >= 0 && current < static_cast<int>(m_entries.size()) ? current : -1;
    m_selected = selected;
    const bool hasCurrent = m_current >= 0;
    m_controls.editEnabled = hasCurrent && !m_editing && selected.size() == 1;
    m_controls.deleteEnabled = hasCurrent && !m_editing;
}

bool CWatchDialogModel::IsListed(const std::string& text) const {
    return HoldsIgnoringCase(m_entries, text);
}

void CWatchDialogModel::EndEditing() {
    m_editing = false;
    m_controls.updating = false;
}

std::optional<SettingsRefusal> CWatchDialogModel::OnAddSingle() {
    if (m_value.empty())
        return SettingsRefusal{kValue, "Validation Error",
                               m_editing ? "The value may not be blank."
                                         : "You must enter a value to be added.",
                               PromptIcon::Error};
    if (m_editing) {
        if (m_current >= 0 && m_current < static_cast<int>(m_entries.size()))
            m_entries.erase(m_entries.begin() + m_current);
        m_entries.push_back(m_value);
    } else if (IsListed(m_value)) {
        return SettingsRefusal{kValue, "Duplicate Watch", "An entry already exists for this value",
                               PromptIcon::Error};
    } else {
        m_entries.push_back(m_value);
    }
    EndEditing();
    m_current = -1;
    m_selected.clear();
    m_controls.fromToEnabled = true;
    m_controls.multipleAddEnabled = false;
    m_controls.singleAddEnabled = false;
    m_controls.editEnabled = false;
    m_controls.deleteEnabled = false;
    m_value.clear();
    m_controls.resetEnabled = false;
    return std::nullopt;
}

std::optional<SettingsRefusal> CWatchDialogModel::OnAddMultiple() {
    const std::vector<std::string> added =
        RangeValues(m_from, WithoutLeadingBlanks(m_to), m_entries, kMaxRangeEntries);
    m_entries.insert(m_entries.end(), added.begin(), added.end());
    EndEditing();
    m_controls.valueEnabled = true;
    m_controls.singleAddEnabled = false;
    m_from.clear();
    m_to.clear();
    m_controls.multipleAddEnabled = false;
    m_controls.resetEnabled = !m_value.empty();
    if (added.size() >= kMaxRangeEntries)
        return SettingsRefusal{kFrom, "Too many entries",
                               "Only the first 1,000 entries were added.", PromptIcon::Information};
    return std::nullopt;
}

void CWatchDialogModel::OnEdit() {
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()) || m_editing)
        return;
    m_editing = true;
    m_value = m_entries[static_cast<size_t>(m_current)];
    m_controls.updating = true;
    m_controls.singleAddEnabled = true;
    m_controls.valueEnabled = true;
    m_controls.editEnabled = false;
    m_controls.deleteEnabled = false;
    m_controls.fromToEnabled = false;
    m_controls.multipleAddEnabled = false;
    m_controls.resetEnabled = true;
}

void CWatchDialogModel::OnDelete() {
    std::vector<int> rows = m_selected;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row >= 0 && *row < static_cast<int>(m_entries.size()))
            m_entries.erase(m_entries.begin() + *row);
    m_current = -1;
    m_selected.clear();
    m_controls.editEnabled = false;
    m_controls.deleteEnabled = false;
    m_controls.resetEnabled = false;
}

void CWatchDialogModel::OnClear() {
    m_entries.clear();
    m_current = -1;
    m_selected.clear();
    m_controls.editEnabled = false;
    m_controls.deleteEnabled = false;
    m_controls.resetEnabled = false;
}

void CWatchDialogModel::OnReset() {
    EndEditing();
    m_controls.fromToEnabled = true;
    m_controls.valueEnabled = true;
    m_value.clear();
    m_to.clear();
    m_from.clear();
    m_controls.singleAddEnabled = false;
    m_controls.multipleAddEnabled = false;
    m_controls.resetEnabled = false;
}

std::optional<SettingsRefusal> CWatchDialogModel::OnOk(CConfiguration& options) {
    std::optional<SettingsRefusal> refusal;
    if (m_controls.singleAddEnabled)
        refusal = OnAddSingle();
    switch (m_mode) {
    case Mode::List:
        return refusal;
    case Mode::Watches: {
        ReplaceLocalWatches(m_entries);
        options.SetPersistentWatches(persistent);
        options.SetCaseSensitiveWatchSearches(caseSensitive);
        options.SetPatternMatchWatches(matchPattern);
        options.ClearLoadProblem();
        options.Save();
        if (persistent) {
            // The operator has seen the list: a file that could not be read is replaced now.
            WatchesFileState().Clear();
            std::lock_guard<std::mutex> lock(WatchListsMutex());
            if (SaveWatches(g_Watches) == 0)
                LogError("The watches could not be written to '%s'.",
                         options.GetWatchesFile().c_str());
        } else {
            std::error_code ignored;
            std::filesystem::remove(options.GetWatchesFile(), ignored);
        }
        return refusal;
    }
    case Mode::CallFilters: {
        ReplaceCallFilters(m_entries);
        options.SetPersistentCallFilters(persistent);
        options.SetCaseSensitiveCallFilterSearches(caseSensitive);
        options.SetPatternMatchCallFilters(matchPattern);
        options.ClearLoadProblem();
        options.Save();
        if (persistent) {
            CallFiltersFileState().Clear();
            std::lock_guard<std::mutex> lock(WatchListsMutex());
            if (SaveCallFilters(g_CallFilters) == 0)
                LogError("The call filters could not be written to '%s'.",
                         options.GetCallFiltersFile().c_str());
        } else {
            std::error_code ignored;
            std::filesystem::remove(options.GetCallFiltersFile(), ignored);
        }
        return refusal;
    }
    }
    return refusal;
}

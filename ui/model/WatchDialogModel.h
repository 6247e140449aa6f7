#pragma once

#include "ui/model/SettingsRefusal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CConfiguration;

// The next value of a multiple add: an address steps its last number (255 carries into the
// number before it, so a.b.c.255 is followed by a.b.(c+1).1; past the first number the result
// is 255.255.255.255); other text adds the step to its trailing digits (at most nine of them,
// keeping their width), or appends the step when it ends in none. Step 0 leaves the text.
std::string NextRangeValue(const std::string& text, int step);
// a.b.c.d as a·1000000000 + b·1000000 + c·1000 + d; 0 when the first three numbers are not
// each followed by ".".
uint64_t IPAddressRangeKey(const std::string& text);
// The values a multiple add walks from `from` to `to` (a number, an address or text) that
// `listed` does not hold yet, compared case-blind; at most `limit` of them. A walk that stops
// making progress ends.
std::vector<std::string> RangeValues(const std::string& from, const std::string& to,
                                     const std::vector<std::string>& listed, size_t limit);

// The logic of the "Watches" and "Call Filters" dialogs: a list of values edited one at a time
// or as a range, with the three options of the mode. The dialog works on its own copy; only OK
// stores it, so Cancel changes nothing.
class CWatchDialogModel {
public:
    // The operator's watches, the call filters, or a list the opener hands over (no options).
    enum class Mode { Watches, CallFilters, List };
    // The dialog's controls, by their ids.
    enum Control : int {
        kOk = 1,
        kReset = 1004,
        kList = 1062,
        kAddSingle = 1063,
        kEdit = 1064,
        kDelete = 1065,
        kAddMultiple = 1066,
        kClear = 1067,
        kValue = 1078,
        kFrom = 1079,
        kTo = 1080,
        kPersistent = 1099,
        kCaseSensitive = 1100,
        kExactPhrase = 1134,
        kMatchPattern = 1135,
        kSingleGroup = 1245,
        kMultipleGroup = 1246,
    };
    // The most values one multiple add puts in the list.
    static constexpr size_t kMaxRangeEntries = 1000;

    // Watch and call filter modes read the process-wide lists and the options; list mode takes
    // `list` and shows no options.
    void Load(Mode mode, const CConfiguration& options, const std::vector<std::string>& list = {});

    Mode GetMode() const { return m_mode; }
    const char* WindowCaption() const;
    const char* SingleGroupCaption() const;
    const char* MultipleGroupCaption() const;
    bool ShowsOptions() const { return m_mode != Mode::List; }

    const std::vector<std::string>& Entries() const { return m_entries; }

    // What each control shows now.
    struct Controls {
        bool valueEnabled = true;
        bool fromToEnabled = true;
        bool singleAddEnabled = false;
        bool updating = false; // the single add reads "&Update"
        bool multipleAddEnabled = false;
        bool editEnabled = false;
        bool deleteEnabled = false;
        bool clearEnabled = true;
        bool resetEnabled = false;
    };
    const Controls& GetControls() const { return m_controls; }
    const char* SingleAddCaption() const { return m_controls.updating ? "&Update" : "&Add"; }
    const std::string& Value() const { return m_value; }
    const std::string& From() const { return m_from; }
    const std::string& To() const { return m_to; }
    bool IsEditing() const { return m_editing; }

    void OnChangeValue(const std::string& text);
    void OnChangeFrom(const std::string& text);
    void OnChangeTo(const std::string& text);
    // The list's current entry (-1 none) and its selected entries.
    void OnSelChangeList(int current, const std::vector<int>& selected);

    // "&Add" / "&Update" of the single value; the refusal when it is blank or listed.
    std::optional<SettingsRefusal> OnAddSingle();
    // "&Add" of the range; the notice when the limit cut it short.
    std::optional<SettingsRefusal> OnAddMultiple();
    void OnEdit();
    void OnDelete();
    void OnClear();
    void OnReset();

    bool persistent = false;
    bool caseSensitive = false;
    bool matchPattern = false;

    // OK: a value typed but not added yet is added first (its refusal, if any, is returned
    // and OK goes on); then the list and the options are stored: the watches (only the
    // operator's own; a peer's stay) or the call filters, the options file saved, and the
    // watches or call filters file written when persistent, else removed. In list mode the
    // edited list is only handed back (Entries()).
    std::optional<SettingsRefusal> OnOk(CConfiguration& options);

private:
    bool IsListed(const std::string& text) const;
    void EndEditing();

    Mode m_mode = Mode::Watches;
    std::vector<std::string> m_entries;
    std::string m_value;
    std::string m_from;
    std::string m_to;
    int m_current = -1;
    std::vector<int> m_selected;
    bool m_editing = false;
    Controls m_controls;
};

#pragma once

#include "core/AdapterList.h"
#include "ui/model/CaptureFilterBuilder.h"
#include "ui/model/SettingsRefusal.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class CAddressFilterList;
class CConfiguration;
class CPCapAdapters;

// The logic of "Select The Network Adapter And Packet Capture Filter": the capture devices with
// their marks, the address filter entries, the protocol switches, the low port limit and the
// filter text. It works on copies of the options and of the address filters; Commit stores them
// after OK has checked every field, so Cancel leaves everything as it was.
class CAdapterDialogModel {
public:
    // The dialog's controls, by their ids.
    enum Control : int {
        kOk = 1,
        kAddresses = 1006,
        kProtocols = 1007,
        kAdapters = 1065,
        kSelect = 1079,
        kFilter = 1100,
        kLowPort = 1152,
        kTest = 1005,
        kReset = 1004,
        kAdd = 1131,
        kDelete = 1064,
    };
    // The most characters a stored filter may hold: the options file reads no longer value
    // back.
    static constexpr size_t kMaxFilterLength = 4095;

    struct AdapterRow {
        std::string label;     // "(%d) %s": position from 1, description (else the name)
        std::string index;     // "%d": position from 0
        std::string addresses; // the address texts joined with ","
        std::string name;      // the device name
        bool marked = false;   // selected for capture
    };
    struct ProtocolRow {
        const char* text;
        int code;
        bool CaptureFilterSwitches::*on;
    };
    static std::span<const ProtocolRow> ProtocolRows();

    // Takes the devices (`listed` false: the device list could not be read, and the dialog
    // offers Cancel only), the options and the address filters.
    void Load(const CPCapAdapters& adapters, bool listed, const CConfiguration& options,
              const CAddressFilterList& filters);

    bool IsListed() const { return m_listed; }
    bool IsMultiple() const { return m_multiple; }
    const std::vector<AdapterRow>& Adapters() const { return m_rows; }
    const CAdapterList& MarkedNames() const { return m_marked; }
    bool IsOkEnabled() const { return m_listed && !m_marked.IsEmpty(); }

    // The select button on the selected rows: false when none is selected.
    bool ToggleSelection(const std::vector<int>& selectedRows);
    // Its caption for the selection ("Select", "Deselect" or "Toggle"), and whether it is
    // enabled; nullopt leaves the button as it is.
    struct SelectButton {
        std::string caption;
        bool enabled = false;
    };
    std::optional<SelectButton> SelectButtonFor(const std::vector<int>& selectedRows) const;

    const std::vector<AddressFilterEntry>& Addresses() const { return m_addresses; }
    // A new entry from the address dialog's text (blanks removed), unchecked; the filter text
    // stays, since the entry is disabled.
    void AddAddress(const std::string& typed);
    // The entry takes the dialog's text (blanks removed) when it differs, keeps its check and
    // its place, and the filter is rebuilt; false when nothing changed.
    bool EditAddress(int row, const std::string& typed);
    // Removes the entry and rebuilds the filter.
    void DeleteAddress(int row);
    // A check mark changed: the filter is rebuilt.
    void SetAddressEnabled(int row, bool enabled);

    bool IsProtocolOn(int row) const;
    // A protocol row changed: the switch follows and the filter is rebuilt.
    void SetProtocol(int row, bool on);
    const CaptureFilterSwitches& Switches() const { return m_switches; }

    // The low port box changed. An empty box reads "0"; a value above 65535 is refused with
    // the box reset to "1024". The box's new text when it changes, and the refusal.
    struct LowPortChange {
        std::optional<std::string> boxText;
        std::optional<SettingsRefusal> refusal;
    };
    LowPortChange OnLowPortChanged(const std::string& box);
    std::string LowPortText() const;

    // Back to the default switches, every entry unchecked; the low port limit stays.
    void ResetFilter();

    // The filter box's text (wrapped), and its hand edits.
    const std::string& FilterBoxText() const { return m_filterBox; }
    void SetFilterBoxText(const std::string& text) { m_filterBox = text; }

    // "&Test Filter": the outcome to show, passed (information) or failed (error, focus on the
    // filter box).
    SettingsRefusal TestFilter() const;
    // OK's checks in order, with the low port box's text; the first refusal, or nullopt when
    // the dialog may close.
    std::optional<SettingsRefusal> CheckOk(const std::string& lowPortBox);
    // After CheckOk passed: "Packet Filter", the switches, "Network Adapter" (the marked rows
    // top to bottom) and the address filters stored, the address filters file and the options
    // file saved. False when a file could not be written (logged).
    bool Commit(CConfiguration& options, CAddressFilterList& filters) const;

private:
    void RefreshFilterText();
    // The length check and libpcap's compile of the unwrapped box; false with the refusal text.
    bool FilterCompiles(std::string& problem) const;

    bool m_listed = false;
    bool m_multiple = false;
    std::vector<AdapterRow> m_rows;
    CAdapterList m_marked;
    std::vector<AddressFilterEntry> m_addresses;
    CaptureFilterSwitches m_switches;
    std::string m_filterBox;
};

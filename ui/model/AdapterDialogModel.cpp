#include "ui/model/AdapterDialogModel.h"

#include "calls/AddressFilterList.h"
#include "calls/AddressFilterText.h"
#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/StrFormat.h"

#include <array>
#include <cstdlib>

namespace {

constexpr std::array<CAdapterDialogModel::ProtocolRow, 12> kProtocolRows{{
    {"VoIP", 39, &CaptureFilterSwitches::voip},
    {"TCP", 45, &CaptureFilterSwitches::tcp},
    {"UDP", 47, &CaptureFilterSwitches::udp},
    {"HTTP", 17, &CaptureFilterSwitches::http},
    {"HTTPS", 19, &CaptureFilterSwitches::https},
    {"POP3", 15, &CaptureFilterSwitches::pop3},
    {"SMTP", 21, &CaptureFilterSwitches::smtp},
    {"FTP", 29, &CaptureFilterSwitches::ftp},
    {"SNMP", 33, &CaptureFilterSwitches::snmp},
    {"RTSP", 31, &CaptureFilterSwitches::rtsp},
    {"Telnet", 43, &CaptureFilterSwitches::telnet},
    {"802.1Q (VLan)", 41, &CaptureFilterSwitches::vlan},
}};

constexpr int kDefaultLowPort = 1024;
constexpr int kMaxPort = 65535;

// The box's digits as a number; more than the largest port when they exceed it.
long long ReadPort(const std::string& text) {
    if (text.size() > 9)
        return kMaxPort + 1LL;
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool IsRow(int row, size_t count) {
    return row >= 0 && static_cast<size_t>(row) < count;
}

} // namespace

std::span<const CAdapterDialogModel::ProtocolRow> CAdapterDialogModel::ProtocolRows() {
    return kProtocolRows;
}

void CAdapterDialogModel::Load(const CPCapAdapters& adapters, bool listed,
                               const CConfiguration& options, const CAddressFilterList& filters) {
    m_listed = listed;
    m_multiple = options.GetMultipleAdapterSupport();
    ParseAdapterList(m_marked, options.GetNetworkAdapters());
    m_rows.clear();
    for (int i = 0; listed && i < adapters.GetCount(); ++i) {
        const CPCapAdapter* adapter = adapters.GetAt(i);
        AdapterRow row;
        const char* name = adapter->GetDeviceName();
        const char* description = adapter->GetDescription();
        row.name = name != nullptr ? name : "";
        row.label = StrFormat("(%d) %s", i + 1,
                              description != nullptr && *description != '\0' ? description
                                                                             : row.name.c_str());
        row.index = StrFormat("%d", i);
        for (int a = 0; a < adapter->GetAddressCount(); ++a) {
            if (a > 0)
                row.addresses += ',';
            row.addresses += *adapter->GetAddressAt(a);
        }
        row.marked = !row.name.empty() && m_marked.Contains(row.name);
        m_rows.push_back(std::move(row));
    }
    m_addresses.clear();
    for (size_t i = 0; i < filters.GetCount(); ++i)
        m_addresses.push_back({filters.At(i)->GetText(), filters.At(i)->IsEnabled()});
    m_switches = CaptureFilterSwitches::FromOptions(options);
    if (m_switches.lowPort < 0 || m_switches.lowPort > kMaxPort)
        m_switches.lowPort = kDefaultLowPort;
    // The stored filter, not one built anew: it may hold the operator's own edits.
    m_filterBox = WrapFilterText(options.GetPacketFilter());
}

bool CAdapterDialogModel::ToggleSelection(const std::vector<int>& selectedRows) {
    std::vector<int> rows;
    for (int row : selectedRows)
        if (IsRow(row, m_rows.size()))
            rows.push_back(row);
    if (rows.empty())
        return false;
    if (!m_multiple) {
        for (AdapterRow& row : m_rows)
            row.marked = false;
        m_marked.RemoveAll();
        AdapterRow& chosen = m_rows[static_cast<size_t>(rows.front())];
        chosen.marked = true;
        m_marked.AddTail(chosen.name);
        return true;
    }
    for (int index : rows) {
        AdapterRow& row = m_rows[static_cast<size_t>(index)];
        row.marked = !row.marked;
        if (row.marked)
            m_marked.AddTail(row.name);
        else
            m_marked.RemoveFirst(row.name);
    }
    return true;
}

std::optional<CAdapterDialogModel::SelectButton>
CAdapterDialogModel::SelectButtonFor(const std::vector<int>& selectedRows) const {
    int marked = 0;
    int unmarked = 0;
    for (int row : selectedRows) {
        if (!IsRow(row, m_rows.size()))
            continue;
        (m_rows[static_cast<size_t>(row)].marked ? marked : unmarked) += 1;
    }
    if (!m_multiple)
        return SelectButton{"Select", marked + unmarked > 0};
    if (marked + unmarked == 0)
        return std::nullopt;
    if (marked == 0)
        return SelectButton{"Select", true};
    if (unmarked == 0)
        return SelectButton{"Deselect", true};
    return SelectButton{"Toggle", true};
}

void CAdapterDialogModel::AddAddress(const std::string& typed) {
    const std::string text = AddressFilterTextWithoutBlanks(typed);
    if (text.empty())
        return;
    m_addresses.push_back({text, false});
}

bool CAdapterDialogModel::EditAddress(int row, const std::string& typed) {
    if (!IsRow(row, m_addresses.size()))
        return false;
    const std::string text = AddressFilterTextWithoutBlanks(typed);
    AddressFilterEntry& entry = m_addresses[static_cast<size_t>(row)];
    if (text.empty() || text == entry.text)
        return false;
    entry.text = text;
    RefreshFilterText();
    return true;
}

void CAdapterDialogModel::DeleteAddress(int row) {
    if (IsRow(row, m_addresses.size()))
        m_addresses.erase(m_addresses.begin() + row);
    RefreshFilterText();
}

void CAdapterDialogModel::SetAddressEnabled(int row, bool enabled) {
    if (!IsRow(row, m_addresses.size()))
        return;
    m_addresses[static_cast<size_t>(row)].enabled = enabled;
    RefreshFilterText();
}

bool CAdapterDialogModel::IsProtocolOn(int row) const {
    return IsRow(row, kProtocolRows.size()) &&
           m_switches.*kProtocolRows[static_cast<size_t>(row)].on;
}

void CAdapterDialogModel::SetProtocol(int row, bool on) {
    if (!IsRow(row, kProtocolRows.size()))
        return;
    m_switches.*kProtocolRows[static_cast<size_t>(row)].on = on;
    RefreshFilterText();
}

CAdapterDialogModel::LowPortChange CAdapterDialogModel::OnLowPortChanged(const std::string& box) {
    LowPortChange change;
    std::string text = box;
    if (text.empty()) {
        text = "0";
        change.boxText = text;
    }
    const long long value = ReadPort(text);
    if (value < 0 || value > kMaxPort) {
        change.refusal =
            SettingsRefusal{kLowPort, "Validation Error",
                            "The Low Port Limit Must Be Less Than 65535", PromptIcon::Error};
        change.boxText = std::to_string(kDefaultLowPort);
        m_switches.lowPort = kDefaultLowPort;
    } else {
        m_switches.lowPort = static_cast<int>(value);
    }
    RefreshFilterText();
    return change;
}

std::string CAdapterDialogModel::LowPortText() const {
    return StrFormat("%d", m_switches.lowPort);
}

void CAdapterDialogModel::ResetFilter() {
    for (AddressFilterEntry& entry : m_addresses)
        entry.enabled = false;
    const int lowPort = m_switches.lowPort;
    m_switches = CaptureFilterSwitches{};
    m_switches.lowPort = lowPort;
    RefreshFilterText();
}

void CAdapterDialogModel::RefreshFilterText() {
    m_filterBox = WrapFilterText(BuildCaptureFilter(m_addresses, m_switches));
}

bool CAdapterDialogModel::FilterCompiles(std::string& problem) const {
    const std::string filter = UnwrapFilterText(m_filterBox);
    if (filter.size() > kMaxFilterLength) {
        LogError("The capture filter of %zu characters is longer than the %zu the options file "
                 "keeps",
                 filter.size(), kMaxFilterLength);
        problem = StrFormat("The Filter Is Too Long: %zu Characters, Of At Most %zu", filter.size(),
                            kMaxFilterLength);
        return false;
    }
    problem = "Please Check The Filter Syntax";
    return TestPacketFilter(filter, 0) == 1;
}

SettingsRefusal CAdapterDialogModel::TestFilter() const {
    std::string problem;
    if (FilterCompiles(problem))
        return {kTest, "The Adapter Filter Is Correct", "The Filter Syntax Is OK",
                PromptIcon::Information};
    return {kFilter, "The Adapter Filter Is Incorrect", problem, PromptIcon::Error};
}

std::optional<SettingsRefusal> CAdapterDialogModel::CheckOk(const std::string& lowPortBox) {
    if (m_marked.IsEmpty())
        return SettingsRefusal{kAdapters, "No Adapter Selected",
                               "You must select an adapter or press CANCEL to exit.",
                               PromptIcon::Information};
    if (lowPortBox.empty())
        return SettingsRefusal{kLowPort, "Validation Error", "The Low Port Limit Must Be Entered",
                               PromptIcon::Error};
    const long long value = ReadPort(lowPortBox);
    if (value < 0 || value > kMaxPort)
        return SettingsRefusal{kLowPort, "Validation Error",
                               "The Low Port Limit Must Be Less Than 65535", PromptIcon::Error};
    m_switches.lowPort = static_cast<int>(value);
    std::string problem;
    if (!FilterCompiles(problem))
        return SettingsRefusal{kFilter, "Filter Incorrect", problem, PromptIcon::Information};
    return std::nullopt;
}

bool CAdapterDialogModel::Commit(CConfiguration& options, CAddressFilterList& filters) const {
    options.SetPacketFilter(UnwrapFilterText(m_filterBox));
    m_switches.Store(options);
    filters.RemoveAll();
    for (const AddressFilterEntry& entry : m_addresses)
        filters.AddFilter(entry.text, entry.enabled);
    // The operator chose these filters and options: the files may be replaced again.
    filters.ClearLoadProblem();
    const bool filtersSaved = filters.Save(options.GetAddressFiltersFile());
    options.ClearNetworkAdapters();
    for (const AdapterRow& row : m_rows)
        if (row.marked)
            options.AddNetworkAdapter(row.name);
    options.ClearLoadProblem();
    const bool optionsSaved = options.Save() == 1;
    return filtersSaved && optionsSaved;
}

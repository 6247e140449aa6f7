#include "media/AlarmThresholds.h"

#include "core/Configuration.h"
#include "core/IniFile.h"
#include "core/Log.h"

#include <cmath>
#include <limits>

CAlarmThresholds g_AlarmThresholds;

namespace {

struct RowFacts {
    const char* key;
    double alert;
    double alarm;
};

constexpr RowFacts kRows[kAlarmRowCount] = {
    {"Audio Packet Loss Percent", 5, 10},
    {"Audio Burst Packet Loss", 10, 20},
    {"Audio Jitter", 20, 40},
    {"Audio Packet Interval", 30, 50},
    {"Video Packet Loss Percent", 5, 10},
    {"Video Burst Packet Loss", 10, 100},
    {"Video Jitter", 20, 40},
    {"Video Packet Interval", 30, 50},
    {"R Factor", 10, 20},
    {"MOS", 10, 20},
    {"One Way Audio Detection", 5, 15},
    {"One Way Video Detection", 10, 20},
    {"Duplicate RTP Destination", 100, 1000},
};

constexpr const char* kFlagSection = "Alerts And Alarms";
constexpr const char* kAlertSection = "Alert Thresholds";
constexpr const char* kAlarmSection = "Alarm Thresholds";
constexpr const char* kRogueAlertsKey = "Rogue Alerts";
constexpr const char* kRogueAlarmsKey = "Rogue Alarms";

constexpr size_t Index(AlarmRow row) {
    return static_cast<size_t>(row);
}
constexpr size_t kDuplicate = Index(AlarmRow::DuplicateDestination);

// A whole number of packets, truncated toward zero and kept within int.
int WholeNumber(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool HasValue(const CIniFile& file, const char* key) {
    return !file.GetString(key, "").empty();
}

void ReadFlag(const CIniFile& file, const char* key, bool& flag) {
    if (HasValue(file, key))
        flag = file.GetBool(key, flag);
}

void ReadThreshold(const CIniFile& file, const char* key, bool whole, double& value) {
    if (!HasValue(file, key))
        return;
    value = whole ? file.GetCheckedInt(key, WholeNumber(value)) : file.GetCheckedDouble(key, value);
}

} // namespace

CAlarmThresholds::CAlarmThresholds() : m_fields(Defaults()) {
    PublishEnabledLocked();
}

CAlarmThresholds::CAlarmThresholds(const CAlarmThresholds& other) : m_fields(other.Snapshot()) {
    PublishEnabledLocked();
}

CAlarmThresholds& CAlarmThresholds::operator=(const CAlarmThresholds& other) {
    Copy(other);
    return *this;
}

CAlarmThresholds::Fields CAlarmThresholds::Defaults() {
    Fields fields;
    for (size_t i = 0; i < kAlarmRowCount; ++i) {
        fields.rows[i].alert = kRows[i].alert;
        fields.rows[i].alarm = kRows[i].alarm;
    }
    return fields;
}

CAlarmThresholds::Fields CAlarmThresholds::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_fields;
}

void CAlarmThresholds::SetDefaults() {
    Fields defaults = Defaults();
    std::lock_guard lock(m_mutex);
    m_fields = defaults;
    PublishEnabledLocked();
}

void CAlarmThresholds::Copy(const CAlarmThresholds& other) {
    if (&other == this)
        return;
    // A snapshot first, so that the two locks are never held together.
    Fields fields = other.Snapshot();
    std::lock_guard lock(m_mutex);
    m_fields = fields;
    PublishEnabledLocked();
}

int CAlarmThresholds::Load() {
    return Load(Configuration.GetAlertsAndAlarmsFile());
}

int CAlarmThresholds::Load(const std::string& path) {
    CIniFile file(path);
    file.Open();
    Fields fields = Snapshot();
    file.SetSection(kFlagSection);
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        ReadFlag(file, kRows[i].key, fields.rows[i].enabled);
    ReadFlag(file, kRogueAlertsKey, fields.rogueAlerts);
    ReadFlag(file, kRogueAlarmsKey, fields.rogueAlarms);
    file.SetSection(kAlertSection);
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        ReadThreshold(file, kRows[i].key, i == kDuplicate, fields.rows[i].alert);
    file.SetSection(kAlarmSection);
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        ReadThreshold(file, kRows[i].key, i == kDuplicate, fields.rows[i].alarm);
    file.Close();
    {
        std::lock_guard lock(m_mutex);
        m_fields = fields;
        PublishEnabledLocked();
    }

    const LoadStatus status = file.GetLoadStatus();
    const std::string problem =
        LoadProblemLine(status, "The alerts and alarms file", path, file.GetLoadProblem());
    LogLoadProblem(status, problem);
    m_loadState.Set(status, path, problem);
    return 1;
}

bool CAlarmThresholds::Save() const {
    return Save(Configuration.GetAlertsAndAlarmsFile());
}

bool CAlarmThresholds::Save(const std::string& path) const {
    if (m_loadState.KeepsFile(path)) {
        LogError("%s", KeptFileLine("The alerts and alarms were", path).c_str());
        return false;
    }
    const Fields fields = Snapshot();
    CIniFile file(path);
    if (!file.Open()) {
        LogError("Cannot read the alerts and alarms file %s before writing it", path.c_str());
        return false;
    }
    bool written = true;
    file.SetSection(kFlagSection);
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        written &= file.WriteBool(kRows[i].key, fields.rows[i].enabled);
    written &= file.WriteBool(kRogueAlertsKey, fields.rogueAlerts);
    written &= file.WriteBool(kRogueAlarmsKey, fields.rogueAlarms);
    const char* sections[2] = {kAlertSection, kAlarmSection};
    for (int side = 0; side < 2; ++side) {
        file.SetSection(sections[side]);
        for (size_t i = 0; i < kAlarmRowCount; ++i) {
            const double value = side == 0 ? fields.rows[i].alert : fields.rows[i].alarm;
            if (i == kDuplicate)
                written &= file.WriteInt(kRows[i].key, WholeNumber(value));
            else
                written &= file.WriteDouble(kRows[i].key, value);
        }
    }
    written &= file.Flush();
    file.Close();
    return written;
}

void CAlarmThresholds::PublishEnabledLocked() {
    uint32_t rows = 0;
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        if (m_fields.rows[i].enabled)
            rows |= uint32_t{1} << i;
    m_enabledRows.store(rows, std::memory_order_release);
}

void CAlarmThresholds::SetEnabled(AlarmRow row, bool enabled) {
    std::lock_guard lock(m_mutex);
    m_fields.rows[Index(row)].enabled = enabled;
    PublishEnabledLocked();
}

double CAlarmThresholds::GetAlertThreshold(AlarmRow row) const {
    std::lock_guard lock(m_mutex);
    return m_fields.rows[Index(row)].alert;
}

double CAlarmThresholds::GetAlarmThreshold(AlarmRow row) const {
    std::lock_guard lock(m_mutex);
    return m_fields.rows[Index(row)].alarm;
}

CAlarmThresholds::Pair CAlarmThresholds::GetThresholds(AlarmRow row) const {
    std::lock_guard lock(m_mutex);
    const Row& fields = m_fields.rows[Index(row)];
    return Pair{fields.alert, fields.alarm};
}

void CAlarmThresholds::SetThresholds(AlarmRow row, double alert, double alarm) {
    if (row == AlarmRow::DuplicateDestination) {
        alert = WholeNumber(alert);
        alarm = WholeNumber(alarm);
    }
    std::lock_guard lock(m_mutex);
    m_fields.rows[Index(row)].alert = alert;
    m_fields.rows[Index(row)].alarm = alarm;
}

int CAlarmThresholds::GetDuplicateAlertThreshold() const {
    return WholeNumber(GetAlertThreshold(AlarmRow::DuplicateDestination));
}

int CAlarmThresholds::GetDuplicateAlarmThreshold() const {
    return WholeNumber(GetAlarmThreshold(AlarmRow::DuplicateDestination));
}

bool CAlarmThresholds::GetRogueAlerts() const {
    std::lock_guard lock(m_mutex);
    return m_fields.rogueAlerts;
}

void CAlarmThresholds::SetRogueAlerts(bool on) {
    std::lock_guard lock(m_mutex);
    m_fields.rogueAlerts = on;
}

bool CAlarmThresholds::GetRogueAlarms() const {
    std::lock_guard lock(m_mutex);
    return m_fields.rogueAlarms;
}

void CAlarmThresholds::SetRogueAlarms(bool on) {
    std::lock_guard lock(m_mutex);
    m_fields.rogueAlarms = on;
}

const char* CAlarmThresholds::RowKey(AlarmRow row) {
    const auto index = static_cast<int>(row);
    return index >= 0 && index < static_cast<int>(kAlarmRowCount) ? kRows[index].key : "";
}

bool operator==(const CAlarmThresholds& a, const CAlarmThresholds& b) {
    return a.Snapshot() == b.Snapshot();
}

#pragma once

#include "core/SettingsFile.h"
#include "platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The rows of the alert and alarm settings, in the order of the settings file and the page.
enum class AlarmRow : int {
    AudioPacketLoss,
    AudioBurstLoss,
    AudioJitter,
    AudioInterval,
    VideoPacketLoss,
    VideoBurstLoss,
    VideoJitter,
    VideoInterval,
    RFactor,
    MOS,
    OneWayAudio,
    OneWayVideo,
    // Thresholds of this row are whole numbers of packets.
    DuplicateDestination,
    kCount
};
inline constexpr size_t kAlarmRowCount = static_cast<size_t>(AlarmRow::kCount);

// What the monitor alerts and alarms on: per row an enable flag and an alert and an alarm
// threshold, and whether streams without a call (rogue streams) may raise events at all.
//
// One global record serves the local analyzer: the user-interface thread replaces it after the
// settings page while the IP thread reads it as it sets up series. Every member therefore takes
// the record's own lock, and readers that need several values at once take a copy.
class CAlarmThresholds {
public:
    // Built with the defaults.
    CAlarmThresholds();
    CAlarmThresholds(const CAlarmThresholds& other);
    CAlarmThresholds& operator=(const CAlarmThresholds& other);

    // Every flag off and the default thresholds.
    void SetDefaults();
    // Takes every field of the other record.
    void Copy(const CAlarmThresholds& other);

    // Reads the alerts-and-alarms file named by the options ("Alerts And Alarms File"), or the
    // given one. A missing file, section or key, or an empty value, keeps the current value.
    // Returns 1. Logs one line when the file is missing, unreadable or damaged (binary data,
    // damaged lines, a threshold that is not a number, which keeps its current value) and keeps
    // what it found (GetLoadStatus). A file with binary data gives none of its values.
    int Load();
    int Load(const std::string& path);
    // Writes every field to the file in one replacement of it; false (logged) when it could not
    // be written, in which case the old file stays. After a load that found the file unreadable
    // or damaged, the file stays as it is (logged, false) until ClearLoadProblem: the "Alerts
    // and Alarms" sheet closed with OK calls it, then Save.
    bool Save() const;
    bool Save(const std::string& path) const;

    LoadStatus GetLoadStatus() const { return m_loadState.GetStatus(); }
    std::string GetLoadProblem() const { return m_loadState.GetProblem(); }
    // The operator chose the thresholds held now: Save may replace the file again.
    void ClearLoadProblem() { m_loadState.Clear(); }

    // Asked with nearly every sample of every stream: read without the lock, and inline.
    bool IsEnabled(AlarmRow row) const {
        return (m_enabledRows.load(std::memory_order_acquire) >> static_cast<size_t>(row) & 1) != 0;
    }
    void SetEnabled(AlarmRow row, bool enabled);
    double GetAlertThreshold(AlarmRow row) const;
    double GetAlarmThreshold(AlarmRow row) const;
    // Both thresholds of a row, read together: a stream's set-up takes several rows' pairs.
    struct Pair {
        double alert = 0;
        double alarm = 0;
    };
    Pair GetThresholds(AlarmRow row) const;
    // Sets both thresholds of a row; those of the duplicate-destination row are cut to whole
    // numbers.
    void SetThresholds(AlarmRow row, double alert, double alarm);
    // The duplicate-destination thresholds as the whole numbers they are.
    int GetDuplicateAlertThreshold() const;
    int GetDuplicateAlarmThreshold() const;

    bool GetRogueAlerts() const;
    void SetRogueAlerts(bool on);
    bool GetRogueAlarms() const;
    void SetRogueAlarms(bool on);

    // The row's key in the settings file ("Audio Jitter").
    static const char* RowKey(AlarmRow row);

    friend bool operator==(const CAlarmThresholds& a, const CAlarmThresholds& b);

private:
    struct Row {
        bool enabled = false;
        double alert = 0;
        double alarm = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Fields {
        Row rows[kAlarmRowCount];
        bool rogueAlerts = false;
        bool rogueAlarms = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };
    static Fields Defaults();
    Fields Snapshot() const;
    // Mirrors the enable flags of m_fields into m_enabledRows; under m_mutex.
    void PublishEnabledLocked();

    mutable SpinLock m_mutex;
    Fields m_fields; // guarded by m_mutex
    // The enable flags once more, a bit per row: streams ask for them with nearly every sample,
    // so they read them without the lock. Written under m_mutex together with m_fields.
    static_assert(kAlarmRowCount <= 32);
    std::atomic<uint32_t> m_enabledRows{0};
    // What the last load of this record found; a copy takes the fields only.
    CSettingsFileState m_loadState;
};

// The process-wide record of the local analyzer, built with the defaults and loaded at start-up.
extern CAlarmThresholds g_AlarmThresholds;

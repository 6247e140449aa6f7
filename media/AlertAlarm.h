#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"

#include <cstdint>
#include <string>

// One alert or alarm event: a metric series stayed beyond one of its thresholds for longer
// than its persistence time. The series fills the record and posts it to the main view, which
// owns it from then on (std::shared_ptr); the view lists it and puts a copy on the trap queue.
//
// A plain record without a lock: it is filled on the thread that raises it and only read once
// it has been posted.
class CAlertAlarm : private InstanceCounted<InstanceCounter::AlertAlarmsCreated,
                                            InstanceCounter::AlertAlarmsDeleted> {
public:
    enum Kind : int { KIND_ALERT = 1, KIND_ALARM = 2, KIND_NOTIFICATION = 3 };

    explicit CAlertAlarm(int kind);
    // The copy for the trap queue: every field but the XML text, which is only the last
    // rendering and is made again on demand. The call id is kept, so that the trap names the
    // call the event belongs to.
    CAlertAlarm(const CAlertAlarm& other);
    CAlertAlarm& operator=(const CAlertAlarm&) = delete;

    bool IsAlert() const { return m_kind == KIND_ALERT; }
    bool IsAlarm() const { return m_kind == KIND_ALARM; }
    bool IsNotification() const { return m_kind == KIND_NOTIFICATION; }
    int GetKind() const { return m_kind; }

    // The record as the element of a peer document: "alarm", "alert", "notify" ("******" for any
    // other kind), one attribute line and a source and a destination line, CR LF after each.
    // Attribute values are escaped, since texts such as display names come from the wire.
    const std::string& FormatXML();
    const std::string& GetXML() const { return m_xml; }

    void SetTime(const CClock_Time& time) { m_time = time; }
    void SetKeyName(const std::string& name) { m_keyName = name; }
    void SetText(const std::string& text) { m_text = text; }
    void SetProbeAddress(const std::string& address) { m_probeAddress = address; }
    void SetProbeName(const std::string& name) { m_probeName = name; }
    void SetSourceAddress(const std::string& address) { m_sourceAddress = address; }
    void SetSourcePort(int port) { m_sourcePort = port; }
    void SetDestAddress(const std::string& address) { m_destAddress = address; }
    void SetDestPort(int port) { m_destPort = port; }
    void SetThreshold(double threshold) { m_threshold = threshold; }
    void SetValue(double value) { m_value = value; }
    void SetDuration(int64_t milliseconds) { m_duration = milliseconds; }
    void SetSourceID(const std::string& id) { m_sourceId = id; }
    void SetSourceName(const std::string& name) { m_sourceName = name; }
    void SetDestID(const std::string& id) { m_destId = id; }
    void SetDestName(const std::string& name) { m_destName = name; }
    void SetComponent(int component) { m_component = component; }
    void SetMetric(int metric) { m_metric = metric; }
    void SetSource(int source) { m_source = source; }
    void SetCallID(const std::string& callId) { m_callId = callId; }

    const CClock_Time& GetTime() const { return m_time; }
    const std::string& GetKeyName() const { return m_keyName; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetProbeAddress() const { return m_probeAddress; }
    const std::string& GetProbeName() const { return m_probeName; }
    const std::string& GetSourceAddress() const { return m_sourceAddress; }
    int GetSourcePort() const { return m_sourcePort; }
    const std::string& GetDestAddress() const { return m_destAddress; }
    int GetDestPort() const { return m_destPort; }
    double GetThreshold() const { return m_threshold; }
    double GetValue() const { return m_value; }
    int64_t GetDuration() const { return m_duration; }
    const std::string& GetSourceID() const { return m_sourceId; }
    const std::string& GetSourceName() const { return m_sourceName; }
    const std::string& GetDestID() const { return m_destId; }
    const std::string& GetDestName() const { return m_destName; }
    int GetComponent() const { return m_component; }
    int GetMetric() const { return m_metric; }
    int GetSource() const { return m_source; }
    const std::string& GetCallID() const { return m_callId; }

private:
    int m_kind;
    CClock_Time m_time;
    std::string m_keyName;
    std::string m_text;
    std::string m_xml;
    std::string m_probeAddress;
    std::string m_probeName;
    std::string m_sourceAddress;
    int m_sourcePort = 0;
    std::string m_destAddress;
    int m_destPort = 0;
    double m_threshold = -1.0;
    double m_value = -1.0;
    int64_t m_duration = 0;
    std::string m_sourceId;
    std::string m_sourceName;
    std::string m_destId;
    std::string m_destName;
    int m_component = -1;
    int m_metric = -1;
    int m_source = -1;
    std::string m_callId;
};

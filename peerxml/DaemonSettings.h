#pragma once

#include "peerxml/SettingElements.h"
#include "platform/markup/Markup.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The values of the daemon settings that other code reads.
struct DaemonSettingsValues {
    std::string xferPath;
    std::string myName;
    std::string myId;
    std::string myAddress;
    int myPort = 0;
    std::string aggregatorAddress;
    int aggregatorPort = 0;
    std::string ftpAddress;
    int ftpPort = 0;
    std::string ftpUserName;
    std::string ftpPassword;
    std::string updateType = "scheduled";
    int64_t updateTime = 0;
    int aggregatorReconnect = 0;
    std::vector<std::string> updateFiles;
    std::string updateVerb;
};

// The settings the probe shares with its controlling daemon ("VoraProbe.cfg"): read at start-up
// into a tree of setting elements, with the values others use copied out, and written back.
// A file that is missing, unreadable, too large or malformed leaves the default tree and Load
// answers false; nothing is read halfway.
class CSettings : public CMarkup {
public:
    enum Counter {
        SETTINGS,
        AGGREGATOR,
        REMOTEUPDATES,
        UPDATEMODE,
        FTPSERVER,
        XFERPATH,
        MYADDRESS,
        UNUSED,
        DIALPLAN,
        kCounters
    };
    // The largest settings file read (and copied from the daemon's folder).
    static constexpr uintmax_t kMaxFileSize = 1024 * 1024;

    explicit CSettings(std::string workingFolder = ".");
    // The folder the default transfer path lies in.
    void SetWorkingFolder(std::string folder);

    bool Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path);
    static std::string FormatDocument(const std::string& inner);
    virtual bool ParseDocument(std::string_view text);
    virtual bool ParseElement(std::string_view text);
    void SetDefaults();
    std::unique_ptr<CSettingElement> CreateElement();

    CSettingsElement* GetRoot() const { return m_root.get(); }
    const DaemonSettingsValues& Values() const { return m_values; }
    DaemonSettingsValues& Values() { return m_values; }
    int GetCount(Counter counter) const { return m_counts[counter]; }
    int GetErrorCount() const { return m_errors; }
    int GetWarningCount() const { return m_warnings; }
    const std::vector<std::string>& GetMessages() const { return m_messages; }

private:
    void StartParse(std::string_view text);
    void NotWellFormed(std::string_view text);
    std::string SummaryLine(const char* format) const;
    void ReadChildren(CSettingElement& element);

    std::string m_workingFolder;
    std::vector<std::string> m_messages;
    int m_errors = 0;
    int m_warnings = 0;
    std::array<int, kCounters> m_counts{};
    DaemonSettingsValues m_values;
    std::unique_ptr<CSettingsElement> m_root;
    int m_depth = 0;
};

// Start-up's daemon settings: "VoraProbe.cfg" in the working folder, first copied whole from
// "Daemon/WireSenDmn.cfg" under the start folder when it is missing and that file exists.
bool LoadProbeSettings(CSettings& settings, const std::filesystem::path& workingFolder,
                       const std::filesystem::path& startFolder);

extern CSettings g_DaemonSettings;

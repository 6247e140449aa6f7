#pragma once

#include "core/AdapterList.h"
#include "core/CommandLine.h"
#include "core/DirectionList.h"
#include "core/SettingsFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;

// The options record: every option of the options file "Vantora.cfg", read by every thread.
//
// Integers and flags are relaxed atomics, so the per-packet readers (AnalyzeSIP,
// GetLowPortLimit, ...) cost one load and no lock. Texts and lists are replaced whole under a
// reader-writer lock and handed out as copies, so a reader never sees half of a text that the
// user-interface thread is changing.
class CConfiguration {
public:
    // Key identities, in the order in which Load reads them.
    enum class Key : int {
#define OPTION_FILE(id, ...) id,
#define OPTION_SHORT(id, ...) id,
#define OPTION_TEXT(id, ...) id,
#define OPTION_INT(id, ...) id,
#define OPTION_BOOL(id, ...) id,
#define OPTION_INT64(id, ...) id,
#define OPTION_LIST(id, ...) id,
#include "core/ConfigurationKeys.inc"
        Count
    };

    // Where each value lives: flags and integers, 64-bit integers and texts each have their own
    // numbering.
    enum class IntId : int {
#define OPTION_INT(id, ...) id,
#define OPTION_BOOL(id, ...) id,
#include "core/ConfigurationKeys.inc"
        Count
    };
    enum class Int64Id : int {
#define OPTION_INT64(id, ...) id,
#include "core/ConfigurationKeys.inc"
        Count
    };
    enum class TextId : int {
#define OPTION_FILE(id, ...) id,
#define OPTION_SHORT(id, ...) id,
#define OPTION_TEXT(id, ...) id,
#include "core/ConfigurationKeys.inc"
        Count
    };

    static constexpr const char* kDefaultPacketFilter =
        "((ip and (tcp or udp)) and ((tcp[0:2] > 1024 and tcp[2:2] > 1024) or (udp[0:2] > 1024 "
        "and udp[2:2] > 1024))) or ((vlan and ip and (tcp or udp)) and ((tcp[0:2] > 1024 and "
        "tcp[2:2] > 1024) or (udp[0:2] > 1024 and udp[2:2] > 1024)))";
    // A replay follows everything the file holds: the limits guard a live probe's memory, and a
    // file is finite.
    static constexpr int kReplayMaxCalls = 10000;
    static constexpr int kReplayMaxRegistrations = kReplayMaxCalls;
    static constexpr int kReplayMaxRogueStreams = 2 * kReplayMaxCalls;
    // A live probe follows as many calls and registrations at once as a replay does, and rogue
    // streams at twice the calls: a monitor sees a whole site's traffic, and a default of one
    // call followed the first call of a link and refused every other one. The limits stay a
    // guard against a flood; a value written in the options file is kept as written.
    static constexpr int kDefaultMaxCalls = kReplayMaxCalls;
    static constexpr int kDefaultMaxRegistrations = kReplayMaxRegistrations;
    // The TCP connections held at once that have carried no whole message yet (a SYN, half a
    // request): a guard against a flood of them, in a replay as in a live capture, as a file
    // of such a flood is no smaller for being finite. Below 1 counts as 1.
    static constexpr int kDefaultMaxHalfOpenConnections = 10000;

    CConfiguration();
    ~CConfiguration();
    CConfiguration(const CConfiguration&) = delete;
    CConfiguration& operator=(const CConfiguration&) = delete;

    void SetDefaults();

    // Fills the record from the options file chosen by the command line (see CCommandLine),
    // using the section and default file names of the given instance (1 for the first). An
    // empty working directory means the process's current one. Returns 1.
    //
    // Load runs before the log is open, so it logs nothing about the file itself: what it
    // found stays in the record (GetLoadStatus, GetLoadProblem) for start-up to log and print
    // once the log is open. A missing file gives the defaults; an unreadable one too; a damaged
    // one (binary data, damaged lines, a number key that holds no number) gives the defaults
    // for what it could not give.
    int Load(const CCommandLine& commandLine, int instanceNumber = 1,
             const std::string& workingDirectory = {});
    int Load(const std::string& commandLineText, int instanceNumber = 1,
             const std::string& workingDirectory = {});
    // Writes the record to the options file in one replacement of the file. Returns 1, or 0
    // with an error logged when the file could not be written (the old file then stays).
    //
    // Only the options whose values changed since the file was read (or last saved) are
    // written, each in place: comments, order, unknown keys and every value the user wrote
    // stay as they are, and a save with nothing changed leaves the file byte for byte. A file
    // that did not hold the record's section (none yet, an empty one) gets every option. A text
    // longer than its field (254 or 4095 characters) is not written (logged, 0): the file keeps
    // what it held for that option.
    //
    // After a load that found the file unreadable or damaged, Save leaves that file as it is
    // (logged, 0) until ClearLoadProblem: the saves that run on their own (start-up's "Exited
    // Cleanly", the analyzer start, shut-down) must not write defaults over the operator's
    // settings. A settings dialog closed with OK calls ClearLoadProblem, then Save.
    int Save();

    // What the last Load found of the options file, and its line for the log ("" after a clean
    // read; a missing file has a line too).
    LoadStatus GetLoadStatus() const {
        return m_loadState.GetStatus();
    }
    std::string GetLoadProblem() const {
        return m_loadState.GetProblem();
    }
    // Logs that line: an error for an unreadable or damaged file, information for a missing one;
    // and a warning for each value the load had to cut to its field.
    void LogLoadProblem() const;
    // The warnings about values longer than their fields that the last Load found.
    std::vector<std::string> GetLongValueLines() const;
    // The operator chose the options held now: Save may replace the options file again.
    void ClearLoadProblem() {
        m_loadState.Clear();
    }

    // Writes the analysis switches to the log at debug level.
    void LogOptions() const;
    // The lines LogOptions writes.
    std::vector<std::string> OptionsLogLines() const;

    // ---- Per-key accessors, one pair per row of the key table.
#define OPTION_TEXT_ACCESSORS(get, set)                                                            \
    std::string get() const;                                                                       \
    void set(std::string_view value);
#define OPTION_FILE(id, get, set, key, def, numbered) OPTION_TEXT_ACCESSORS(get, set)
#define OPTION_SHORT(id, get, set, key, def) OPTION_TEXT_ACCESSORS(get, set)
#define OPTION_TEXT(id, get, set, key, def, numbered) OPTION_TEXT_ACCESSORS(get, set)
#define OPTION_INT(id, get, set, key, def)                                                         \
    int get() const {                                                                              \
        return m_ints[static_cast<size_t>(IntId::id)].load(std::memory_order_relaxed);             \
    }                                                                                              \
    void set(int value) {                                                                          \
        m_ints[static_cast<size_t>(IntId::id)].store(value, std::memory_order_relaxed);            \
    }
#define OPTION_BOOL(id, get, set, key, def)                                                        \
    bool get() const {                                                                             \
        return m_ints[static_cast<size_t>(IntId::id)].load(std::memory_order_relaxed) != 0;        \
    }                                                                                              \
    void set(bool value) {                                                                         \
        m_ints[static_cast<size_t>(IntId::id)].store(value ? 1 : 0, std::memory_order_relaxed);    \
    }
#define OPTION_INT64(id, get, set, key, def)                                                       \
    int64_t get() const {                                                                          \
        return m_int64s[static_cast<size_t>(Int64Id::id)].load(std::memory_order_relaxed);         \
    }                                                                                              \
    void set(int64_t value) {                                                                      \
        m_int64s[static_cast<size_t>(Int64Id::id)].store(value, std::memory_order_relaxed);        \
    }
#define OPTION_LIST(id, key)
#include "core/ConfigurationKeys.inc"
#undef OPTION_TEXT_ACCESSORS

    // "Maximum Calls", or the replay's call limit while a recording is replayed.
    int GetMaxCalls() const {
        return m_replayMode.load(std::memory_order_relaxed) ? GetReplayMaxCalls()
                                                            : GetMaxCallsSetting();
    }
    // "Maximum Registrations", or the replay's call limit while a recording is replayed.
    int GetMaxRegistrations() const {
        return m_replayMode.load(std::memory_order_relaxed) ? GetReplayMaxCalls()
                                                            : GetMaxRegistrationsSetting();
    }
    // The calls (and registrations) a replay follows at once: kReplayMaxCalls unless a tool that
    // replays bigger files raised it; rogue streams follow at twice as many.
    int GetReplayMaxCalls() const {
        return m_replayMaxCalls.load(std::memory_order_relaxed);
    }
    void SetReplayMaxCalls(int calls) {
        m_replayMaxCalls.store(calls, std::memory_order_relaxed);
    }
    void SetReplayMode(bool replaying) {
        m_replayMode.store(replaying, std::memory_order_relaxed);
    }
    bool IsReplayMode() const {
        return m_replayMode.load(std::memory_order_relaxed);
    }

    // Where replies and reports go when a sender names no address of its own: no key of the
    // options file sets them, so they stay empty, 0 and mode 0 (take the caller's address)
    // unless code sets them.
    std::string GetReplyAddress() const;
    void SetReplyAddress(std::string_view address);
    int GetReplyPort() const {
        return m_replyPort.load(std::memory_order_relaxed);
    }
    void SetReplyPort(int port) {
        m_replyPort.store(port, std::memory_order_relaxed);
    }
    // 0 the caller's address, 1 the configured reply address.
    int GetReplyAddressMode() const {
        return m_replyAddressMode.load(std::memory_order_relaxed);
    }
    void SetReplyAddressMode(int mode) {
        m_replyAddressMode.store(mode, std::memory_order_relaxed);
    }
    // As GetReplyAddressMode, with 2 the Via address of a received message.
    int GetReplyAddressMode2() const {
        return m_replyAddressMode2.load(std::memory_order_relaxed);
    }
    void SetReplyAddressMode2(int mode) {
        m_replyAddressMode2.store(mode, std::memory_order_relaxed);
    }

    // Replace a password; an empty text clears it, also a protected one that could not be
    // read back at load. Both are kept protected in the file, never in clear.
    void SetSMTPPassword(std::string_view password);
    void SetDatabasePassword(std::string_view password);

    // ---- Selected capture adapters ("Network Adapter").
    std::string GetNetworkAdapters() const;
    void SetNetworkAdapters(std::string_view text);
    CAdapterList GetNetworkAdapterList() const;
    bool AddNetworkAdapter(const std::string& name);
    bool RemoveNetworkAdapter(const std::string& name);
    void ClearNetworkAdapters();
    size_t GetNetworkAdapterCount() const;
    // Walks the list: the position is an index that the calls advance; an empty text once the
    // list is done.
    std::string GetFirstNetworkAdapter(size_t& position) const;
    std::string GetNextNetworkAdapter(size_t& position) const;

    // ---- Network-edge addresses.
    CDirectionList GetNetworkEdgePublicAddresses() const;
    CDirectionList GetNetworkEdgePrivateAddresses() const;
    void SetNetworkEdgePublicAddresses(const CStringList& list);
    void SetNetworkEdgePrivateAddresses(const CStringList& list);

    // ---- State without a key of its own.
    std::string GetWorkingDirectory() const;
    std::string GetOptionsFilePath() const;
    std::string GetSection() const;
    int GetInstanceNumber() const {
        return m_instanceNumber.load(std::memory_order_relaxed);
    }
    std::string GetCurrentLogFile() const;
    void SetCurrentLogFile(std::string_view path);
    bool IsCommandLineConfiguration() const {
        return m_commandLineConfiguration.load(std::memory_order_relaxed);
    }
    CCommandLine GetCommandLineOptions() const;
    // The command line's quiet mode ("-q" or station mode), without a copy of the command line.
    bool IsQuietCommandLine() const {
        return m_quietCommandLine.load(std::memory_order_relaxed);
    }
    // The rogue streams held at once: twice "Maximum Calls", from the defaults and each load on
    // (start-up may set it again); twice the replay's call limit while a recording is replayed.
    int GetMaxRogueStreams() const {
        return m_replayMode.load(std::memory_order_relaxed)
                   ? 2 * GetReplayMaxCalls()
                   : m_maxRogueStreams.load(std::memory_order_relaxed);
    }
    void SetMaxRogueStreams(int value) {
        m_maxRogueStreams.store(value, std::memory_order_relaxed);
    }
    // Folders under the working directory, each ending in "/" once loaded.
    std::string GetDumpFilesFolder() const;
    std::string GetRecordFilesFolder() const;
    std::string GetTraceFilesFolder() const;
    std::string GetCaptureFilesFolder() const;
    std::string GetAudioCaptureFilesFolder() const;
    std::string GetVideoCaptureFilesFolder() const;
    std::string GetReportsFolder() const;
    std::string GetPeerReportsFolder() const;

    // ---- The key table, for code that walks every key (Save, tests, the settings summary).
    enum class KeyType { File, ShortText, Text, Int, Bool, Int64, List };
    struct KeyInfo {
        Key id;
        KeyType type;
        const char* name;
        const char* textDefault;     // texts
        const char* numberedDefault; // later instances' default name, or nullptr
        int64_t numberDefault;       // numbers and flags
        int slot;                    // index among the values of its kind; -1 for lists
    };
    static const KeyInfo& Info(Key key);
    // The keys Save writes, in the order it writes them.
    static const std::vector<Key>& SaveOrder();

private:
    enum class Folder {
        Trace,
        Record,
        Dump,
        Capture,
        AudioCapture,
        VideoCapture,
        Reports,
        PeerReports,
        Count
    };

    static constexpr size_t kIntCount = static_cast<size_t>(IntId::Count);
    static constexpr size_t kInt64Count = static_cast<size_t>(Int64Id::Count);
    static constexpr size_t kTextCount = static_cast<size_t>(TextId::Count);

    std::string GetText(TextId id) const;
    void SetText(TextId id, std::string_view value);
    void SetValue(const KeyInfo& info, const std::string& text, int64_t number);
    std::string GetFolder(Folder folder) const;
    void ResolveFileKeys(const CIniFile& ini, const std::string& workingDirectory);
    void MakeFolders(const std::string& workingDirectory);
    void ReadKeys(const CIniFile& ini);
    void ReadList(const CIniFile& ini, const KeyInfo& info);
    void ReadPassword(Key key, const std::string& stored);
    void SetPassword(Key key, std::string_view password);
    static size_t PasswordSlot(Key key);
    void CheckLogSettings();
    bool WritePassword(CIniFile& ini, Key key);
    // What Save compares: the value as the file would hold it (passwords in clear, never
    // written so).
    std::string SavedForm(Key key) const;
    bool WriteKey(CIniFile& ini, Key key, const std::string& form);
    // The most characters the key's value can hold, 0 for numbers and flags.
    static size_t FieldLimit(Key key);
    void NoteLongValue(const CIniFile& ini, const KeyInfo& info);
    void TakeSavedForms(const CIniFile& ini);

    std::atomic<int32_t> m_ints[kIntCount] = {};
    std::atomic<int64_t> m_int64s[kInt64Count] = {};

    mutable std::shared_mutex m_lock; // guards every member below it
    std::string m_texts[kTextCount];
    CAdapterList m_adapters;
    CDirectionList m_edgePublic;
    CDirectionList m_edgePrivate;
    std::string m_workingDirectory;
    std::string m_optionsFilePath;
    std::string m_section;
    std::string m_currentLogFile;
    std::string m_replyAddress;
    std::string m_folders[static_cast<size_t>(Folder::Count)];
    CCommandLine m_commandLine;
    // Protected passwords that could not be read back (SMTP, database), kept as they stand.
    std::string m_unreadablePasswords[2];

    std::mutex m_saveLock; // one Save at a time
    // Each option's form as the options file holds it, none where the file must be given it;
    // guarded by m_saveLock.
    std::optional<std::string> m_savedForms[static_cast<size_t>(Key::Count)];
    // Each option as the load found it: its form and its text in the file (none where the file
    // lacks the key), so that a value changed and changed back is written as the user spelled
    // it; guarded by m_saveLock.
    std::optional<std::string> m_loadedForms[static_cast<size_t>(Key::Count)];
    std::optional<std::string> m_loadedTexts[static_cast<size_t>(Key::Count)];
    std::vector<std::string> m_longValueLines; // guarded by m_lock
    CSettingsFileState m_loadState;
    std::atomic<int> m_instanceNumber{1};
    std::atomic<bool> m_commandLineConfiguration{false};
    std::atomic<bool> m_quietCommandLine{false}; // m_commandLine.IsQuiet(), written with it
    std::atomic<bool> m_replayMode{false};
    std::atomic<int> m_replayMaxCalls{kReplayMaxCalls};
    std::atomic<int> m_maxRogueStreams{0};
    std::atomic<int> m_replyPort{0};
    std::atomic<int> m_replyAddressMode{0};
    std::atomic<int> m_replyAddressMode2{0};
};

// The program's one options record.
extern CConfiguration Configuration;

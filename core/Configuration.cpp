#include "core/Configuration.h"

#include "core/Log.h"
#include "platform/StrFormat.h"

#include <iterator>

CConfiguration Configuration;

namespace {

using Key = CConfiguration::Key;
using KeyType = CConfiguration::KeyType;

constexpr CConfiguration::KeyInfo kKeys[] = {
#define TEXT_SLOT(id) static_cast<int>(CConfiguration::TextId::id)
#define INT_SLOT(id) static_cast<int>(CConfiguration::IntId::id)
#define INT64_SLOT(id) static_cast<int>(CConfiguration::Int64Id::id)
#define OPTION_FILE(id, get, set, key, def, numbered)                                              \
    {Key::id, KeyType::File, key, def, numbered, 0, TEXT_SLOT(id)},
#define OPTION_SHORT(id, get, set, key, def)                                                       \
    {Key::id, KeyType::ShortText, key, def, nullptr, 0, TEXT_SLOT(id)},
#define OPTION_TEXT(id, get, set, key, def, numbered)                                              \
    {Key::id, KeyType::Text, key, def, numbered, 0, TEXT_SLOT(id)},
#define OPTION_INT(id, get, set, key, def)                                                         \
    {Key::id, KeyType::Int, key, nullptr, nullptr, def, INT_SLOT(id)},
#define OPTION_BOOL(id, get, set, key, def)                                                        \
    {Key::id, KeyType::Bool, key, nullptr, nullptr, def, INT_SLOT(id)},
#define OPTION_INT64(id, get, set, key, def)                                                       \
    {Key::id, KeyType::Int64, key, nullptr, nullptr, def, INT64_SLOT(id)},
#define OPTION_LIST(id, key) {Key::id, KeyType::List, key, nullptr, nullptr, 0, -1},
#define kDefaultPacketFilter CConfiguration::kDefaultPacketFilter
#define kDefaultMaxCalls CConfiguration::kDefaultMaxCalls
#define kDefaultMaxRegistrations CConfiguration::kDefaultMaxRegistrations
#define kDefaultMaxHalfOpenConnections CConfiguration::kDefaultMaxHalfOpenConnections
#include "core/ConfigurationKeys.inc"
#undef kDefaultPacketFilter
#undef kDefaultMaxCalls
#undef kDefaultMaxRegistrations
#undef kDefaultMaxHalfOpenConnections
#undef TEXT_SLOT
#undef INT_SLOT
#undef INT64_SLOT
};
static_assert(std::size(kKeys) == static_cast<size_t>(Key::Count));

// Inclusive runs of keys, in the order Save writes them. Two keys are never written: "Multiple
// Adapters" and "SNMP Debug" are set by hand in the file and must stay as the user put them.
struct KeyRun {
    Key first;
    Key last;
};
constexpr KeyRun kSaveRuns[] = {
    {Key::LogFile, Key::ApplicationName},
    {Key::ExitedCleanly, Key::SessionMode},
    {Key::LogLevel, Key::LogFileTimeConstraint},
    {Key::CommandPort, Key::NetworkAdapter},
    {Key::CallStartupTimeout, Key::PacketFilters},
    {Key::PacketFilter, Key::PacketFilter},
    {Key::MaximumCalls, Key::DumpStatistics},
    {Key::PersistentTCPConnections, Key::PersistentTCPConnections},
    {Key::PersistentWatches, Key::ShowSettings},
    {Key::StopAnalyzerOnImportEOF, Key::StopAnalyzerOnImportEOF},
    {Key::MaxEndpoints, Key::EPHistorySize},
    {Key::CallHistorySize, Key::CallHistorySize},
    {Key::TopTalkerCount, Key::SNMPInitialized},
    {Key::CaptureMediaFormat, Key::AutoReplay},
    {Key::RequireEndSession, Key::DatabasePassword},
};

std::vector<Key> BuildSaveOrder() {
    std::vector<Key> order;
    for (const KeyRun& run : kSaveRuns) {
        for (int key = static_cast<int>(run.first); key <= static_cast<int>(run.last); ++key)
            order.push_back(static_cast<Key>(key));
    }
    return order;
}

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

} // namespace

const CConfiguration::KeyInfo& CConfiguration::Info(Key key) {
    return kKeys[static_cast<size_t>(key)];
}

const std::vector<CConfiguration::Key>& CConfiguration::SaveOrder() {
    static const std::vector<Key> order = BuildSaveOrder();
    return order;
}

CConfiguration::CConfiguration() {
    SetDefaults();
}

CConfiguration::~CConfiguration() = default;

// ---- Texts.

std::string CConfiguration::GetText(TextId id) const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_texts[static_cast<size_t>(id)];
}

void CConfiguration::SetText(TextId id, std::string_view value) {
    std::string copy(value);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_texts[static_cast<size_t>(id)].swap(copy);
}

#define OPTION_TEXT_ACCESSORS(id, get, set)                                                        \
    std::string CConfiguration::get() const {                                                      \
        return GetText(TextId::id);                                                                \
    }                                                                                              \
    void CConfiguration::set(std::string_view value) {                                             \
        SetText(TextId::id, value);                                                                \
    }
#define OPTION_FILE(id, get, set, ...) OPTION_TEXT_ACCESSORS(id, get, set)
#define OPTION_SHORT(id, get, set, ...) OPTION_TEXT_ACCESSORS(id, get, set)
#define OPTION_TEXT(id, get, set, ...) OPTION_TEXT_ACCESSORS(id, get, set)
#include "core/ConfigurationKeys.inc"
#undef OPTION_TEXT_ACCESSORS

void CConfiguration::SetSMTPPassword(std::string_view password) {
    SetPassword(Key::SMTPPassword, password);
}

void CConfiguration::SetDatabasePassword(std::string_view password) {
    SetPassword(Key::DatabasePassword, password);
}

size_t CConfiguration::PasswordSlot(Key key) {
    return key == Key::SMTPPassword ? 0 : 1;
}

void CConfiguration::SetPassword(Key key, std::string_view password) {
    std::string copy(password);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_texts[Info(key).slot].swap(copy);
    m_unreadablePasswords[PasswordSlot(key)].clear();
}

// ---- Adapters.

std::string CConfiguration::GetNetworkAdapters() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    std::string text;
    return JoinStringList(m_adapters, text);
}

void CConfiguration::SetNetworkAdapters(std::string_view text) {
    CAdapterList parsed;
    ParseAdapterList(parsed, text);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_adapters = std::move(parsed);
}

CAdapterList CConfiguration::GetNetworkAdapterList() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_adapters;
}

bool CConfiguration::AddNetworkAdapter(const std::string& name) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_adapters.Contains(name))
        return false;
    m_adapters.AddTail(name);
    return true;
}

bool CConfiguration::RemoveNetworkAdapter(const std::string& name) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    return m_adapters.RemoveFirst(name);
}

void CConfiguration::ClearNetworkAdapters() {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_adapters.RemoveAll();
}

size_t CConfiguration::GetNetworkAdapterCount() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_adapters.GetCount();
}

std::string CConfiguration::GetFirstNetworkAdapter(size_t& position) const {
    position = 0;
    return GetNextNetworkAdapter(position);
}

std::string CConfiguration::GetNextNetworkAdapter(size_t& position) const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    if (position >= m_adapters.GetCount())
        return {};
    return m_adapters[position++];
}

// ---- Network edges.

CDirectionList CConfiguration::GetNetworkEdgePublicAddresses() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_edgePublic;
}

CDirectionList CConfiguration::GetNetworkEdgePrivateAddresses() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_edgePrivate;
}

namespace {

CDirectionList CopyList(const CStringList& list) {
    CDirectionList copy;
    for (const std::string& entry : list)
        copy.AddTail(entry);
    return copy;
}

} // namespace

void CConfiguration::SetNetworkEdgePublicAddresses(const CStringList& list) {
    CDirectionList copy = CopyList(list);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_edgePublic = std::move(copy);
}

void CConfiguration::SetNetworkEdgePrivateAddresses(const CStringList& list) {
    CDirectionList copy = CopyList(list);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_edgePrivate = std::move(copy);
}

// ---- State without a key.

std::string CConfiguration::GetWorkingDirectory() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_workingDirectory;
}

std::string CConfiguration::GetOptionsFilePath() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_optionsFilePath;
}

std::string CConfiguration::GetSection() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_section;
}

std::string CConfiguration::GetReplyAddress() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_replyAddress;
}

void CConfiguration::SetReplyAddress(std::string_view address) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_replyAddress.assign(address);
}

std::string CConfiguration::GetCurrentLogFile() const {
    // The log renames its file on roll-over and when another process holds the name.
    std::string open = GetLogFileName();
    if (!open.empty())
        return open;
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_currentLogFile;
}

void CConfiguration::SetCurrentLogFile(std::string_view path) {
    std::string copy(path);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_currentLogFile.swap(copy);
}

CCommandLine CConfiguration::GetCommandLineOptions() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_commandLine;
}

std::string CConfiguration::GetFolder(Folder folder) const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_folders[static_cast<size_t>(folder)];
}

std::string CConfiguration::GetDumpFilesFolder() const {
    return GetFolder(Folder::Dump);
}
std::string CConfiguration::GetRecordFilesFolder() const {
    return GetFolder(Folder::Record);
}
std::string CConfiguration::GetTraceFilesFolder() const {
    return GetFolder(Folder::Trace);
}
std::string CConfiguration::GetCaptureFilesFolder() const {
    return GetFolder(Folder::Capture);
}
std::string CConfiguration::GetAudioCaptureFilesFolder() const {
    return GetFolder(Folder::AudioCapture);
}
std::string CConfiguration::GetVideoCaptureFilesFolder() const {
    return GetFolder(Folder::VideoCapture);
}
std::string CConfiguration::GetReportsFolder() const {
    return GetFolder(Folder::Reports);
}
std::string CConfiguration::GetPeerReportsFolder() const {
    return GetFolder(Folder::PeerReports);
}

// ---- Log.

std::vector<std::string> CConfiguration::OptionsLogLines() const {
    std::vector<std::string> lines;
    lines.push_back(StrFormat("Vantora Options : Analyze SIP = %s, Analyze H.323 = %s, Analyze "
                              "Media = %s, Analyze Rogue Audio = %s, Analyze Rogue Video = %s",
                              YesNo(AnalyzeSIP()), YesNo(AnalyzeH323()), YesNo(AnalyzeMedia()),
                              YesNo(AnalyzeRogueAudio()), YesNo(AnalyzeRogueVideo())));
    if (GetMultipleAdapterSupport())
        lines.push_back("Multiple Adapter Support - Enabled");
    return lines;
}

void CConfiguration::LogOptions() const {
    for (const std::string& line : OptionsLogLines())
        LogDebug("%s", line.c_str());
}

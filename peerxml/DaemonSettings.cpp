#include "peerxml/DaemonSettings.h"

#include "core/Log.h"
#include "core/SecretProtection.h"
#include "platform/markup/NumberText.h"
#include "platform/StrFormat.h"

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CSettings g_DaemonSettings;

namespace {

using NumberText::ReadInt;

// Deeper than any settings file: refused rather than walked.
constexpr int kMaxDepth = 16;

int64_t TodayAt(int hour, int minute, int second) {
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// A password that the file keeps protected is opened; one in clear (written by hand) is taken
// as it stands and protected at the next save.
std::string OpenPassword(const std::string& stored) {
    if (!IsProtectedSecret(stored))
        return stored;
    std::optional<std::string> opened = UnprotectSecret(stored);
    return opened ? *opened : std::string();
}

// The whole file, or nothing when it cannot be read or passes the limit.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > CSettings::kMaxFileSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

} // namespace

CSettings::CSettings(std::string workingFolder) : m_workingFolder(std::move(workingFolder)) {
    m_values.xferPath = m_workingFolder + "/xfer";
    m_values.updateTime = TodayAt(3, 0, 0);
}

void CSettings::SetWorkingFolder(std::string folder) {
    m_workingFolder = std::move(folder);
    m_values.xferPath = m_workingFolder + "/xfer";
}

bool CSettings::Load(const std::filesystem::path& path) {
    const std::optional<std::string> text = ReadWhole(path);
    if (!text) {
        SetDefaults();
        return false;
    }
    // Lines are joined with nothing between them, as the daemon writes them.
    std::string joined;
    joined.reserve(text->size());
    for (char c : *text) {
        if (c != '\r' && c != '\n')
            joined.push_back(c);
    }
    if (!ParseDocument(joined)) {
        SetDefaults();
        return false;
    }
    return true;
}

bool CSettings::Save(const std::filesystem::path& path) {
    // The file may hold the FTP account: only its owner reads it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = m_root ? m_root->ToXml() : std::string();
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return written == text.size() && closed;
}

std::string CSettings::FormatDocument(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<!DOCTYPE zidavovozidi SYSTEM "
           "\"zidavovozidi.dtd\">\r\n<settings>\r\n" +
           inner + "</settings>\r\n";
}

void CSettings::StartParse(std::string_view text) {
    SetDoc(text);
    m_messages.clear();
    m_errors = 0;
    m_warnings = 0;
    m_root.reset();
    m_counts.fill(0);
    m_depth = 0;
}

std::string CSettings::SummaryLine(const char* format) const {
    return StrFormat(format, GetDocLineCount(), m_errors, m_warnings);
}

void CSettings::NotWellFormed(std::string_view text) {
    ++m_errors;
    m_messages.push_back("Error: The document is not well-formed.");
    // The text may hold an account: the log shows its size only.
    LogDebug("Daemon settings: the document (%zu bytes) is not well-formed", text.size());
    m_messages.push_back(SummaryLine("%d lines processed. %d errors, %d warnings."));
}

bool CSettings::ParseDocument(std::string_view text) {
    StartParse(text);
    if (!IsWellFormed()) {
        NotWellFormed(text);
        return false;
    }
    bool result = true;
    if (FindElem()) {
        result = m_counts[SETTINGS] == 0 && GetTagName() == "settings";
        if (result) {
            std::unique_ptr<CSettingElement> root = CreateElement();
            m_root.reset(static_cast<CSettingsElement*>(root.release()));
        }
    }
    m_messages.push_back(SummaryLine("%d lines processed.  %d errors, %d warnings."));
    return result;
}

bool CSettings::ParseElement(std::string_view text) {
    StartParse(text);
    if (!IsWellFormed()) {
        NotWellFormed(text);
        return false;
    }
    m_root = std::make_unique<CSettingsElement>();
    while (FindElem())
        m_root->AddChild(CreateElement());
    ++m_counts[SETTINGS];
    return true;
}

void CSettings::ReadChildren(CSettingElement& element) {
    if (m_depth >= kMaxDepth)
        return;
    ++m_depth;
    IntoElem();
    while (FindElem())
        element.AddChild(CreateElement());
    OutOfElem();
    --m_depth;
}

std::unique_ptr<CSettingElement> CSettings::CreateElement() {
    const std::string tag = GetTagName();
    std::unique_ptr<CSettingElement> element;
    if (tag == "settings") {
        element = std::make_unique<CSettingsElement>();
        ++m_counts[SETTINGS];
    } else if (tag == "aggregator") {
        auto e = std::make_unique<CAggregatorElement>();
        e->address = GetAttrib("addr");
        e->port = ReadInt(GetAttrib("port"));
        e->reconnect = ReadInt(GetAttrib("reconnect"));
        m_values.aggregatorAddress = e->address;
        m_values.aggregatorPort = e->port;
        m_values.aggregatorReconnect = e->reconnect;
        ++m_counts[AGGREGATOR];
        element = std::move(e);
    } else if (tag == "remoteupdates") {
        element = std::make_unique<CRemoteUpdatesElement>();
        ++m_counts[REMOTEUPDATES];
    } else if (tag == "updatemode") {
        auto e = std::make_unique<CUpdateModeElement>();
        e->type = GetAttrib("type");
        e->time = GetAttrib("time");
        m_values.updateType = e->type;
        m_values.updateTime =
            e->time.empty() ? 0 : TodayAt(e->GetHour(), e->GetMinute(), e->GetSecond());
        ++m_counts[UPDATEMODE];
        element = std::move(e);
    } else if (tag == "ftpserver") {
        auto e = std::make_unique<CFtpServerElement>();
        e->address = GetAttrib("addr");
        e->port = ReadInt(GetAttrib("port"));
        e->userName = GetAttrib("username");
        e->password = OpenPassword(GetAttrib("password"));
        m_values.ftpAddress = e->address;
        m_values.ftpPort = e->port;
        m_values.ftpUserName = e->userName;
        m_values.ftpPassword = e->password;
        ++m_counts[FTPSERVER];
        element = std::move(e);
    } else if (tag == "xferpath") {
        auto e = std::make_unique<CXferPathElement>();
        e->path = GetAttrib("path");
        m_values.xferPath = e->path;
        ++m_counts[XFERPATH];
        element = std::move(e);
    } else if (tag == "myaddress") {
        auto e = std::make_unique<CMyAddressElement>();
        e->name = GetAttrib("name");
        e->id = GetAttrib("id");
        e->address = GetAttrib("addr");
        e->port = ReadInt(GetAttrib("port"));
        m_values.myName = e->name;
        m_values.myId = e->id;
        m_values.myAddress = e->address;
        m_values.myPort = e->port;
        ++m_counts[MYADDRESS];
        element = std::move(e);
    } else if (tag == "ftpsettings") {
        return nullptr;
    } else if (tag == "dialplan") {
        auto e = std::make_unique<CDialPlanElement>();
        e->name = GetAttrib("name");
        e->enabled = GetAttrib("enabled") == "true";
        e->srcMin = ReadInt(GetAttrib("srcmin"));
        e->srcMax = ReadInt(GetAttrib("srcmax"));
        e->dstMin = ReadInt(GetAttrib("dstmin"));
        e->dstMax = ReadInt(GetAttrib("dstmax"));
        e->protocol = ReadInt(GetAttrib("protocol"));
        ++m_counts[DIALPLAN];
        element = std::move(e);
    } else {
        ++m_warnings;
        m_messages.push_back(StrFormat("Warning: Ignoring unknown element %s on line %d.",
                                       tag.c_str(), GetLineNumber()));
        return nullptr;
    }
    ReadChildren(*element);
    return element;
}

// The default tree holds no account: the FTP server has neither user nor password until the
// daemon or the operator gives them.
void CSettings::SetDefaults() {
    m_root = std::make_unique<CSettingsElement>();
    m_root->AddChild(std::make_unique<CAggregatorElement>());
    auto updates = std::make_unique<CRemoteUpdatesElement>();
    auto mode = std::make_unique<CUpdateModeElement>();
    mode->type = "scheduled";
    mode->time = "03:00:00";
    updates->AddChild(std::move(mode));
    auto xfer = std::make_unique<CXferPathElement>();
    xfer->path = m_workingFolder + "/xfer";
    updates->AddChild(std::move(xfer));
    m_root->AddChild(std::move(updates));
    m_root->AddChild(std::make_unique<CFtpServerElement>());
}

bool LoadProbeSettings(CSettings& settings, const std::filesystem::path& workingFolder,
                       const std::filesystem::path& startFolder) {
    settings.SetWorkingFolder(workingFolder.string());
    const std::filesystem::path file = workingFolder / "VoraProbe.cfg";
    const std::filesystem::path daemon = startFolder / "Daemon" / "WireSenDmn.cfg";
    std::error_code error;
    if (!std::filesystem::exists(file, error) && std::filesystem::exists(daemon, error)) {
        // Copied whole or not at all: a settings file cut short would load as malformed.
        if (std::optional<std::string> text = ReadWhole(daemon)) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << *text;
        } else {
            LogWarning("Daemon settings: %s could not be read whole; not copied", daemon.c_str());
        }
    }
    return settings.Load(file);
}

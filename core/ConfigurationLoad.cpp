// Start values, and the reading and writing of the options file.

#include "core/Configuration.h"

#include "core/DirectoryPath.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/LogSettingsRules.h"
#include "core/SecretProtection.h"
#include "platform/StrFormat.h"

#include <climits>
#include <filesystem>

#include <sys/stat.h>

namespace {

using Key = CConfiguration::Key;
using KeyType = CConfiguration::KeyType;

constexpr const char* kOptionsFileName = "Vantora.cfg";
constexpr const char* kSectionName = "Configuration";
constexpr size_t kShortTextSize = 255;
constexpr size_t kTextSize = 4096;

// Options whose start value, before any load, is not the value a missing key gives.
struct StartValue {
    Key key;
    const char* text;
    int number;
};
constexpr StartValue kStartValues[] = {
    {Key::MonitorFile, "", 0},
    {Key::ApplicationWindowPos, "", 0},
    {Key::ApplicationName, "", 0},
    {Key::PeerConfigFile, "", 0},
    {Key::SNTPQueryInterval, nullptr, 60},
    {Key::RecordingFilename, "Vantora_Recording.Vora", 0},
};

// Options that keep whatever they hold when the start values are set again.
constexpr Key kKeptByDefaults[] = {
    Key::RTSPPacketFilter, Key::TelnetPacketFilter, Key::QOSMeasurementMethod,
    Key::QOSTimeInterval,  Key::QOSPacketInterval,  Key::SMTPRecipients,
};

constexpr const char* kFolderNames[] = {
    "Trace Files",         "Record Files",        "Dump Files", "Capture Files",
    "Audio Capture Files", "Video Capture Files", "Reports",    "PeerReports",
};
// Every folder but the last is made under the working directory at load.
constexpr size_t kFoldersMadeAtLoad = std::size(kFolderNames) - 1;

bool IsKeptByDefaults(Key key) {
    for (Key kept : kKeptByDefaults) {
        if (kept == key)
            return true;
    }
    return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string Resolve(const std::string& folder, const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    return JoinPath(folder, path);
}

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string CurrentDirectory() {
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    return error ? std::string(".") : path;
}

std::string DefaultName(const CConfiguration::KeyInfo& info, int instanceNumber) {
    if (instanceNumber > 1 && info.numberedDefault)
        return StrFormat(info.numberedDefault, instanceNumber - 1);
    return info.textDefault;
}

} // namespace

void CConfiguration::SetValue(const KeyInfo& info, const std::string& text, int64_t number) {
    switch (info.type) {
    case KeyType::File:
    case KeyType::ShortText:
    case KeyType::Text:
        SetText(static_cast<TextId>(info.slot), text);
        break;
    case KeyType::Int:
    case KeyType::Bool:
        m_ints[info.slot].store(static_cast<int32_t>(number), std::memory_order_relaxed);
        break;
    case KeyType::Int64:
        m_int64s[info.slot].store(number, std::memory_order_relaxed);
        break;
    case KeyType::List:
        break;
    }
}

void CConfiguration::SetDefaults() {
    for (int index = 0; index < static_cast<int>(Key::Count); ++index) {
        const KeyInfo& info = Info(static_cast<Key>(index));
        if (!IsKeptByDefaults(info.id))
            SetValue(info, info.textDefault ? info.textDefault : "", info.numberDefault);
    }
    for (const StartValue& start : kStartValues)
        SetValue(Info(start.key), start.text ? start.text : "", start.number);

    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_workingDirectory.clear();
    m_optionsFilePath = kOptionsFileName;
    m_section = kSectionName;
    m_currentLogFile = Info(Key::LogFile).textDefault;
    for (size_t folder = 0; folder < std::size(kFolderNames); ++folder)
        m_folders[folder] = kFolderNames[folder];
    m_commandLine = CCommandLine();
    m_quietCommandLine.store(false, std::memory_order_relaxed);
    for (std::string& unreadable : m_unreadablePasswords)
        unreadable.clear();
    m_commandLineConfiguration.store(false, std::memory_order_relaxed);
    SetMaxRogueStreams(2 * GetMaxCallsSetting());
}

int CConfiguration::Load(const std::string& commandLineText, int instanceNumber,
                         const std::string& workingDirectory) {
    return Load(CCommandLine::FromText(commandLineText), instanceNumber, workingDirectory);
}

int CConfiguration::Load(const CCommandLine& commandLine, int instanceNumber,
                         const std::string& workingDirectory) {
    SetDefaults();
    if (instanceNumber < 1)
        instanceNumber = 1;
    std::string folder = workingDirectory.empty() ? CurrentDirectory() : workingDirectory;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    // A command line naming an existing file chooses it; quiet and station mode without one
    // use the options file of the working directory.
    std::string optionsPath = JoinPath(folder, kOptionsFileName);
    bool fromCommandLine = false;
    if (!commandLine.optionsFile.empty() &&
        IsExistingFile(Resolve(folder, commandLine.optionsFile))) {
        optionsPath = Resolve(folder, commandLine.optionsFile);
        fromCommandLine = true;
    } else if (commandLine.IsQuiet()) {
        fromCommandLine = true;
    }
    std::string section =
        instanceNumber == 1 ? kSectionName : StrFormat("%s %d", kSectionName, instanceNumber - 1);

    {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        m_workingDirectory = folder;
        m_optionsFilePath = optionsPath;
        m_section = section;
        m_commandLine = commandLine;
        m_quietCommandLine.store(commandLine.IsQuiet(), std::memory_order_relaxed);
    }
    m_instanceNumber.store(instanceNumber, std::memory_order_relaxed);
    m_commandLineConfiguration.store(fromCommandLine, std::memory_order_relaxed);

    CIniFile ini(optionsPath);
    ini.SetSection(section);
    ini.Open();

    {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        m_longValueLines.clear();
    }
    ResolveFileKeys(ini, folder);
    MakeFolders(folder);
    ReadKeys(ini);
    // The log is not open yet: the record keeps what the load found for start-up to report.
    m_loadState.Set(ini.GetLoadStatus(), optionsPath,
                    LoadProblemLine(ini.GetLoadStatus(), "The options file", optionsPath,
                                    ini.GetLoadProblem()));
    CheckLogSettings();
    // After the fall-backs: a value the load would not take stays in the file as it is.
    TakeSavedForms(ini);
    SetMaxRogueStreams(2 * GetMaxCallsSetting());
    // The log asks for the per-run file limit each time a writer wants a new file.
    ::SetMaxFileCount(GetMaxFileCount());
    return 1;
}

// A file key keeps a name that differs from its default as long as that file exists; anything
// else becomes the default name in the working directory.
void CConfiguration::ResolveFileKeys(const CIniFile& ini, const std::string& folder) {
    int instance = GetInstanceNumber();
    for (int index = 0; index < static_cast<int>(Key::Count); ++index) {
        const KeyInfo& info = Info(static_cast<Key>(index));
        if (info.type != KeyType::File)
            continue;
        std::string defaultName = DefaultName(info, instance);
        std::string defaultPath = JoinPath(folder, defaultName);
        std::string value;
        NoteLongValue(ini, info);
        std::string taken =
            ini.GetString(info.name, value, defaultName, kShortTextSize) ? value : defaultPath;
        if (!IsExistingFile(Resolve(folder, taken)))
            taken = defaultPath;
        SetText(static_cast<TextId>(info.slot), taken);
        if (info.id == Key::LogFile)
            SetCurrentLogFile(taken);
    }
}

void CConfiguration::MakeFolders(const std::string& folder) {
    for (size_t index = 0; index < kFoldersMadeAtLoad; ++index) {
        std::string path = JoinPath(folder, kFolderNames[index]);
        // A folder that cannot be made is reported by whatever later fails to write in it.
        CreateDirectoryPath(path);
        std::unique_lock<std::shared_mutex> guard(m_lock);
        m_folders[index] = path + "/";
    }
}

void CConfiguration::ReadKeys(const CIniFile& ini) {
    int instance = GetInstanceNumber();
    for (int index = 0; index < static_cast<int>(Key::Count); ++index) {
        const KeyInfo& info = Info(static_cast<Key>(index));
        if (info.type != KeyType::File)
            NoteLongValue(ini, info);
        switch (info.type) {
        case KeyType::File:
            break;
        case KeyType::ShortText:
            SetValue(info, ini.GetString(info.name, info.textDefault, kShortTextSize), 0);
            break;
        case KeyType::Text:
            if (info.id == Key::SMTPPassword || info.id == Key::DatabasePassword)
                ReadPassword(info.id, ini.GetString(info.name, "", kTextSize));
            else
                SetValue(info, ini.GetString(info.name, DefaultName(info, instance), kTextSize), 0);
            break;
        case KeyType::Int:
            SetValue(info, {}, ini.GetCheckedInt(info.name, static_cast<int>(info.numberDefault)));
            break;
        case KeyType::Bool:
            SetValue(info, {}, ini.GetBool(info.name, info.numberDefault != 0) ? 1 : 0);
            break;
        case KeyType::Int64:
            SetValue(info, {}, ini.GetCheckedInt64(info.name, info.numberDefault));
            break;
        case KeyType::List:
            ReadList(ini, info);
            break;
        }
    }
}

void CConfiguration::ReadList(const CIniFile& ini, const KeyInfo& info) {
    if (info.id == Key::NetworkAdapter) {
        SetNetworkAdapters(ini.GetString(info.name, "", kShortTextSize));
        return;
    }
    CDirectionList list;
    SplitCommaList(list, ini.GetString(info.name, "", kTextSize));
    if (info.id == Key::NetworkEdgePublicAddress)
        SetNetworkEdgePublicAddresses(list);
    else
        SetNetworkEdgePrivateAddresses(list);
}

// A protected password is opened here; one in clear (from a file written before passwords
// were protected) is taken as it is and protected at the next save. One that cannot be opened
// is kept as it stands so that a save does not lose it.
void CConfiguration::ReadPassword(Key key, const std::string& stored) {
    std::string password;
    std::string unreadable;
    if (IsProtectedSecret(stored)) {
        if (std::optional<std::string> opened = UnprotectSecret(stored))
            password = std::move(*opened);
        else
            unreadable = stored;
    } else {
        password = stored;
    }
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_texts[Info(key).slot] = std::move(password);
    m_unreadablePasswords[PasswordSlot(key)] = std::move(unreadable);
}

// Log settings that the logging page would refuse fall back to their defaults, so that a value
// typed into the file by hand cannot make the log roll over at every line.
void CConfiguration::CheckLogSettings() {
    auto fallBack = [this](Key key, bool valid) {
        if (valid)
            return;
        const KeyInfo& info = Info(key);
        int value = m_ints[info.slot].load(std::memory_order_relaxed);
        LogWarning("The option \"%s\" holds %d, which is out of range; %d is used instead",
                   info.name, value, static_cast<int>(info.numberDefault));
        SetValue(info, {}, info.numberDefault);
    };
    int mode = GetLogFileConstraint();
    fallBack(Key::LogFileConstraint, mode >= LOG_CONSTRAINT_NONE && mode <= LOG_CONSTRAINT_TIME);
    fallBack(Key::LogFileSizeConstraint, IsValidLogFileSize(GetLogFileSizeConstraint()));
    int period = GetLogFilePeriodConstraint();
    fallBack(Key::LogFilePeriodConstraint,
             period > 0 && IsValidLogFilePeriod(static_cast<uint32_t>(period)));
    int time = GetLogFileTimeConstraint();
    fallBack(Key::LogFileTimeConstraint,
             time >= 0 && IsValidLogFileTime(static_cast<uint32_t>(time)));
}

size_t CConfiguration::FieldLimit(Key key) {
    const KeyInfo& info = Info(key);
    switch (info.type) {
    case KeyType::File:
    case KeyType::ShortText:
        return kShortTextSize - 1;
    case KeyType::Text:
        return kTextSize - 1;
    case KeyType::List:
        return (key == Key::NetworkAdapter ? kShortTextSize : kTextSize) - 1;
    case KeyType::Int:
    case KeyType::Bool:
    case KeyType::Int64:
        return 0;
    }
    return 0;
}

// A value longer than its field is cut as it is read; the file keeps the whole of it, since
// the saves write only what changed, and the log says what was cut.
void CConfiguration::NoteLongValue(const CIniFile& ini, const KeyInfo& info) {
    const size_t limit = FieldLimit(info.id);
    if (limit == 0)
        return;
    const size_t length = ini.GetString(info.name, "", std::string::npos).size();
    if (length <= limit)
        return;
    std::string line = StrFormat("The option \"%s\" holds %zu characters, more than the %zu it "
                                 "can hold: the first %zu are used, and the options file keeps "
                                 "the whole value",
                                 info.name, length, limit, limit);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_longValueLines.push_back(std::move(line));
}

std::vector<std::string> CConfiguration::GetLongValueLines() const {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_longValueLines;
}

// What the file holds, as Save would write it, is what the loaded values are now: a save
// writes only what changes from here. A file without the section has nothing to keep, and a
// password found in clear is to be written again, protected.
void CConfiguration::TakeSavedForms(const CIniFile& ini) {
    const bool hasSection = ini.HasSection();
    std::lock_guard<std::mutex> saving(m_saveLock);
    for (int index = 0; index < static_cast<int>(Key::Count); ++index) {
        const Key key = static_cast<Key>(index);
        std::optional<std::string>& form = m_savedForms[index];
        form.reset();
        m_loadedForms[index].reset();
        m_loadedTexts[index].reset();
        if (!hasSection)
            continue;
        m_loadedForms[index] = SavedForm(key);
        if (std::string text = ini.GetString(Info(key).name, "", std::string::npos); !text.empty())
            m_loadedTexts[index] = std::move(text);
        if (key == Key::SMTPPassword || key == Key::DatabasePassword) {
            const std::string stored = ini.GetString(Info(key).name, "", kTextSize);
            if (!stored.empty() && !IsProtectedSecret(stored))
                continue;
        }
        form = SavedForm(key);
    }
}

void CConfiguration::LogLoadProblem() const {
    ::LogLoadProblem(GetLoadStatus(), GetLoadProblem());
    for (const std::string& line : GetLongValueLines())
        LogWarning("%s", line.c_str());
}

int CConfiguration::Save() {
    std::lock_guard<std::mutex> saving(m_saveLock);
    if (m_loadState.KeepsFile(GetOptionsFilePath())) {
        LogError("%s", KeptFileLine("The options were", GetOptionsFilePath()).c_str());
        return 0;
    }
    CIniFile ini(GetOptionsFilePath());
    ini.SetSection(GetSection());
    if (!ini.Open()) {
        LogError("The options were not saved: the file %s cannot be read",
                 ini.GetFileName().c_str());
        return 0;
    }

    bool allWritten = true;
    // Taken as the file's own once the file holds them.
    std::vector<std::pair<Key, std::string>> written;
    for (Key key : SaveOrder()) {
        const std::optional<std::string>& saved = m_savedForms[static_cast<size_t>(key)];
        std::string form = SavedForm(key);
        if (saved && *saved == form)
            continue;
        const size_t limit = FieldLimit(key);
        const bool passwordKey = key == Key::SMTPPassword || key == Key::DatabasePassword;
        if (limit > 0 && !passwordKey && form.size() > limit) {
            LogError("The option \"%s\" was not saved: its %zu characters are more than the %zu "
                     "it can hold; the options file keeps its former value",
                     Info(key).name, form.size(), limit);
            allWritten = false;
            continue;
        }
        if (WriteKey(ini, key, form))
            written.emplace_back(key, std::move(form));
        else
            allWritten = false;
    }

    if (!ini.Flush()) {
        LogError("The options were not saved to %s; the file keeps its former content",
                 ini.GetFileName().c_str());
        return 0;
    }
    for (auto& [key, form] : written)
        m_savedForms[static_cast<size_t>(key)] = std::move(form);
    if (!allWritten) {
        LogError("Some options could not be saved to %s", ini.GetFileName().c_str());
        return 0;
    }
    return 1;
}

std::string CConfiguration::SavedForm(Key key) const {
    const KeyInfo& info = Info(key);
    switch (info.type) {
    case KeyType::File:
    case KeyType::ShortText:
    case KeyType::Text:
        if (key == Key::SMTPPassword || key == Key::DatabasePassword) {
            std::shared_lock<std::shared_mutex> guard(m_lock);
            // The password and, apart from it, the protected form that could not be opened.
            return m_texts[info.slot] + '\n' + m_unreadablePasswords[PasswordSlot(key)];
        }
        return GetText(static_cast<TextId>(info.slot));
    case KeyType::Int:
        return StrFormat("%d", m_ints[info.slot].load(std::memory_order_relaxed));
    case KeyType::Bool:
        return m_ints[info.slot].load(std::memory_order_relaxed) ? "TRUE" : "FALSE";
    case KeyType::Int64:
        return StrFormat(
            "%lld", static_cast<long long>(m_int64s[info.slot].load(std::memory_order_relaxed)));
    case KeyType::List:
        if (key == Key::NetworkAdapter)
            return GetNetworkAdapters();
        if (key == Key::NetworkEdgePublicAddress)
            return JoinCommaList(GetNetworkEdgePublicAddresses(), kTextSize);
        return JoinCommaList(GetNetworkEdgePrivateAddresses(), kTextSize);
    }
    return {};
}

bool CConfiguration::WriteKey(CIniFile& ini, Key key, const std::string& form) {
    const KeyInfo& info = Info(key);
    // Back to what the load found: the user's own text goes back (passwords excepted, whose
    // file text may be the clear one that is to go).
    const size_t index = static_cast<size_t>(key);
    if (key != Key::SMTPPassword && key != Key::DatabasePassword && m_loadedTexts[index] &&
        m_loadedForms[index] == form)
        return ini.WriteString(info.name, *m_loadedTexts[index]);
    switch (info.type) {
    case KeyType::File:
    case KeyType::ShortText:
    case KeyType::Text:
        if (key == Key::SMTPPassword || key == Key::DatabasePassword)
            return WritePassword(ini, key);
        return ini.WriteString(info.name, GetText(static_cast<TextId>(info.slot)));
    case KeyType::Int:
        return ini.WriteInt(info.name, m_ints[info.slot].load(std::memory_order_relaxed));
    case KeyType::Bool:
        return ini.WriteBool(info.name, m_ints[info.slot].load(std::memory_order_relaxed));
    case KeyType::Int64:
        return ini.WriteInt64(info.name, m_int64s[info.slot].load(std::memory_order_relaxed));
    case KeyType::List:
        return ini.WriteString(info.name, SavedForm(key));
    }
    return false;
}

// The password never reaches the file in clear. When it cannot be protected, a protected value
// already in the file stays, and a value in clear is blanked out.
bool CConfiguration::WritePassword(CIniFile& ini, Key id) {
    const char* key = Info(id).name;
    std::string password;
    std::string unreadable;
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        password = m_texts[Info(id).slot];
        unreadable = m_unreadablePasswords[PasswordSlot(id)];
    }
    if (password.empty())
        return ini.WriteString(key, unreadable);
    if (std::optional<std::string> sealed = ProtectSecret(password))
        return ini.WriteString(key, *sealed);
    LogError("The %s was not saved: it could not be protected",
             id == Key::SMTPPassword ? "SMTP password" : "database password");
    if (!IsProtectedSecret(ini.GetString(key, "", kTextSize)))
        ini.WriteString(key, "");
    return false;
}

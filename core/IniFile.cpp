#include "core/IniFile.h"

#include "core/IniDocument.h"
#include "core/Log.h"
#include "platform/StrFormat.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One read-modify-write of a file at a time in this process, so that two threads writing keys
// of the same file do not lose each other's changes.
std::mutex g_writeLock;

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Replaces the file by a new one holding `text`: the text goes to a temporary file beside it,
// which then takes the file's name, so a reader sees the old file or the new one, never a part.
bool ReplaceFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(target, error)) {
        // A link that cannot be followed (a loop) is not: the new file takes its place.
        fs::path resolved = fs::weakly_canonical(target, error);
        if (!error)
            target = resolved;
    }

    static std::atomic<unsigned> counter{0};
    std::string temporary =
        StrFormat("%s.tmp%d.%u", target.string().c_str(), static_cast<int>(getpid()), counter++);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        LogError("Unable to create the file %s: %s", temporary.c_str(), strerror(errno));
        return false;
    }
    struct stat old {};
    bool ok = WriteAll(fd, text);
    int savedErrno = errno;
    if (ok && stat(target.c_str(), &old) == 0)
        fchmod(fd, old.st_mode & 07777);
    if (ok && fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        LogError("Unable to write the file %s: %s", target.c_str(), strerror(savedErrno));
    }
    return ok;
}

// The decimal number that the text begins with, optionally signed; 0 when it begins with none.
// Values beyond the range of int stop at its ends.
int LeadingInt(std::string_view text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double LeadingDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    size_t digitAt = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (digitAt >= text.size())
        return 0;
    char first = text[digitAt];
    if (!(first >= '0' && first <= '9') && first != '.')
        return 0;
    double value = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    return error == std::errc() ? value : 0;
}

// The signed decimal number the text begins with, 0 when none; held within 64 bits.
int64_t LeadingInt64(std::string_view text) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    uint64_t value = 0;
    constexpr uint64_t kLimit = static_cast<uint64_t>(INT64_MAX) + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
    }
    if (negative)
        return value == kLimit ? INT64_MIN : -static_cast<int64_t>(value);
    return value >= kLimit ? INT64_MAX : static_cast<int64_t>(value);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text begins with what the readers take as a number: an optional sign, then a
// digit (or, for a decimal, a point and a digit). Anything else would read as 0.
bool BeginsWithNumber(std::string_view text, bool decimal) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (!text.empty() && IsDigit(text.front()))
        return true;
    return decimal && text.size() >= 2 && text[0] == '.' && IsDigit(text[1]);
}

std::string LowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

CIniFile::CIniFile(const char* path) {
    SetFileName(path);
}

CIniFile::CIniFile(const std::string& path) : m_fileName(path) {}

CIniFile::~CIniFile() = default;
CIniFile::CIniFile(CIniFile&&) noexcept = default;
CIniFile& CIniFile::operator=(CIniFile&&) noexcept = default;

void CIniFile::SetFileName(const char* path) {
    m_fileName = path ? path : "";
}

void CIniFile::SetSection(const char* section) {
    m_section = section ? section : "";
}

std::optional<std::string> CIniFile::ReadValue(std::string_view key) const {
    if (m_document)
        return m_document->Find(m_section, key);
    SettingsFileText file = ReadSettingsFile(m_fileName);
    if (file.status != LoadStatus::Read)
        return std::nullopt;
    return CIniDocument(file.text).Find(m_section, key);
}

int CIniFile::GetString(std::string_view key, std::string& value, std::string_view defaultValue,
                        size_t bufferSize) const {
    std::optional<std::string> stored = ReadValue(key);
    if (stored && !stored->empty())
        value = std::move(*stored);
    else
        value.assign(defaultValue);
    value.resize(std::min(value.size(), bufferSize > 0 ? bufferSize - 1 : 0));
    return value != defaultValue ? 1 : 0;
}

std::string CIniFile::GetString(std::string_view key, std::string_view defaultValue,
                                size_t bufferSize) const {
    std::string value;
    GetString(key, value, defaultValue, bufferSize);
    return value;
}

int CIniFile::GetInt(std::string_view key, int defaultValue) const {
    std::optional<std::string> stored = ReadValue(key);
    if (!stored || stored->empty())
        return defaultValue;
    return LeadingInt(*stored);
}

bool CIniFile::GetBool(std::string_view key, bool defaultValue) const {
    std::string value;
    GetString(key, value, defaultValue ? "TRUE" : "FALSE", 1024);
    return LowerCase(value) == "true";
}

double CIniFile::GetDouble(std::string_view key, double defaultValue) const {
    std::string value;
    GetString(key, value, StrFormat("%0.2f", defaultValue), 255);
    return LeadingDouble(value);
}

std::optional<std::string> CIniFile::ReadNumberText(std::string_view key, bool decimal) const {
    std::optional<std::string> stored = ReadValue(key);
    if (!stored || stored->empty())
        return std::nullopt;
    if (BeginsWithNumber(*stored, decimal))
        return stored;
    NoteProblem(StrFormat("the key '%.*s' of [%s] holds %s, which is not a number",
                          static_cast<int>(key.size()), key.data(), m_section.c_str(),
                          QuotedLine(*stored).c_str()));
    return std::nullopt;
}

int CIniFile::GetCheckedInt(std::string_view key, int defaultValue) const {
    std::optional<std::string> text = ReadNumberText(key, false);
    return text ? LeadingInt(*text) : defaultValue;
}

int64_t CIniFile::GetCheckedInt64(std::string_view key, int64_t defaultValue) const {
    std::optional<std::string> text = ReadNumberText(key, false);
    return text ? LeadingInt64(*text) : defaultValue;
}

double CIniFile::GetCheckedDouble(std::string_view key, double defaultValue) const {
    std::optional<std::string> text = ReadNumberText(key, true);
    // The default goes through its written form, as GetDouble reads it.
    return LeadingDouble(text ? *text : StrFormat("%0.2f", defaultValue));
}

bool CIniFile::Write(std::string_view key, std::string_view value) {
    if (!CIniDocument::IsValidSectionName(m_section) || !CIniDocument::IsValidKeyName(key) ||
        !CIniDocument::IsValidValue(value)) {
        LogError("Refused to write the key '%.*s' of section '%s' to %s: a name or the value "
                 "holds a line break or a reserved character",
                 static_cast<int>(key.size()), key.data(), m_section.c_str(), m_fileName.c_str());
        return false;
    }
    if (m_document)
        return m_document->Set(m_section, key, value);

    std::lock_guard<std::mutex> guard(g_writeLock);
    SettingsFileText file = ReadSettingsFile(m_fileName);
    if (file.status == LoadStatus::Unreadable) {
        LogError("Unable to read the file %s (%s); the key '%.*s' was not written",
                 m_fileName.c_str(), file.reason.c_str(), static_cast<int>(key.size()), key.data());
        return false;
    }
    CIniDocument document(file.text);
    document.Set(m_section, key, value);
    if (!document.IsChanged())
        return true;
    return ReplaceFile(m_fileName, document.Text());
}

bool CIniFile::WriteInt(std::string_view key, int value) {
    return Write(key, StrFormat("%d", value));
}

bool CIniFile::WriteInt64(std::string_view key, int64_t value) {
    return Write(key, StrFormat("%lld", static_cast<long long>(value)));
}

bool CIniFile::WriteBool(std::string_view key, bool value) {
    return Write(key, value ? "TRUE" : "FALSE");
}

bool CIniFile::WriteString(std::string_view key, std::string_view value) {
    return Write(key, value);
}

bool CIniFile::WriteDouble(std::string_view key, double value) {
    return Write(key, StrFormat("%0.2f", value));
}

bool CIniFile::SectionExists(std::string_view name) const {
    std::vector<std::string> names;
    if (m_document) {
        names = m_document->SectionNames();
    } else {
        SettingsFileText file = ReadSettingsFile(m_fileName);
        if (file.status != LoadStatus::Read)
            return false;
        names = CIniDocument(file.text).SectionNames();
    }
    for (const std::string& each : names) {
        if (each == name)
            return true;
    }
    return false;
}

bool CIniFile::HasSection() const {
    if (m_document)
        return m_document->HasSection(m_section);
    SettingsFileText file = ReadSettingsFile(m_fileName);
    return file.status == LoadStatus::Read && CIniDocument(file.text).HasSection(m_section);
}

bool CIniFile::Open() {
    m_problems.clear();
    SettingsFileText file = ReadSettingsFile(m_fileName);
    m_openStatus = file.status;
    // Reads give their defaults from here on without touching the file again.
    m_document = std::make_unique<CIniDocument>();
    if (file.status == LoadStatus::Unreadable) {
        m_problems.push_back(file.reason);
        return false;
    }
    // A file with binary data in it is none of ours: not one of its keys can be trusted.
    if (size_t line = FindBinaryLine(file.text)) {
        NoteProblem(StrFormat("line %zu holds binary data", line));
        return true;
    }
    m_document->Parse(file.text);
    for (std::string& damage : m_document->DescribeDamage())
        NoteProblem(std::move(damage));
    return true;
}

LoadStatus CIniFile::GetLoadStatus() const {
    return m_problems.empty() || m_openStatus == LoadStatus::Unreadable ? m_openStatus
                                                                        : LoadStatus::Malformed;
}

std::string CIniFile::GetLoadProblem() const {
    if (m_problems.empty())
        return {};
    if (m_problems.size() == 1)
        return m_problems.front();
    return StrFormat("%s, and %zu more problems", m_problems.front().c_str(),
                     m_problems.size() - 1);
}

void CIniFile::NoteProblem(std::string problem) const {
    m_problems.push_back(std::move(problem));
}

bool CIniFile::Flush() {
    if (!m_document || !m_document->IsChanged())
        return true;
    if (m_openStatus == LoadStatus::Unreadable) {
        LogError("The file %s was not written: it could not be read when it was opened",
                 m_fileName.c_str());
        return false;
    }
    // A file written once loads cleanly from then on.
    m_document->CommentOutDamage();
    std::lock_guard<std::mutex> guard(g_writeLock);
    if (!ReplaceFile(m_fileName, m_document->Text()))
        return false;
    m_document->ClearChanged();
    return true;
}

void CIniFile::Close() {
    m_document.reset();
}

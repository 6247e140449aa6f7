#include "calls/AddressFilterList.h"

#include "calls/AddressFilterText.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

std::string Trim(const std::string& text) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string FileNameOrOption(const std::string& fileName) {
    return fileName.empty() ? Configuration.GetAddressFiltersFile() : fileName;
}

} // namespace

bool CAddressFilterList::Load(const std::string& fileName) {
    const std::string name = FileNameOrOption(fileName);
    SettingsFileText file = ReadSettingsFile(name);
    LoadStatus status = file.status;
    std::string detail = file.reason;
    if (status == LoadStatus::Read) {
        // A file with binary data in it is none of ours: the list stays as it was.
        if (size_t line = FindBinaryLine(file.text))
            detail = StrFormat("line %zu holds binary data", line);
        else
            detail = AddLines(file.text);
        if (!detail.empty())
            status = LoadStatus::Malformed;
    }
    const std::string problem = LoadProblemLine(status, "The address filters file", name, detail);
    LogLoadProblem(status, problem);
    m_loadState.Set(status, name, problem);
    return !m_filters.empty();
}

std::string CAddressFilterList::AddLines(std::string_view text) {
    std::string firstDamage;
    size_t damaged = 0;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (Trim(line).empty())
            continue;
        const char* fault = AddLine(line);
        if (fault == nullptr)
            continue;
        if (damaged++ == 0)
            firstDamage =
                StrFormat("line %zu %s: %s", number, fault, QuotedLine(Trim(line)).c_str());
    }
    if (damaged > 1)
        return StrFormat("%s, and %zu more problems", firstDamage.c_str(), damaged - 1);
    return firstDamage;
}

const char* CAddressFilterList::AddLine(const std::string& line) {
    constexpr const char* kNotALine = "is not an address, \"=\" and on or off";
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return kNotALine;
    const std::string text = Trim(line.substr(0, equals));
    std::string value = Trim(line.substr(equals + 1));
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value != "on" && value != "off")
        return kNotALine;
    if (text.empty())
        return kNotALine;
    // The text goes into the capture filter as it stands: anything but an address, a sub-net
    // or a range could change what the filter means.
    if (!IsAddressFilterText(text))
        return "holds no address, sub-net or range";
    AddFilter(text, value == "on");
    return nullptr;
}

bool CAddressFilterList::Save(const std::string& fileName) const {
    const std::string name = FileNameOrOption(fileName);
    if (m_loadState.KeepsFile(name)) {
        LogError("%s", KeptFileLine("The address filters were", name).c_str());
        return false;
    }
    std::ofstream file(name, std::ios::trunc);
    if (!file) {
        LogWarning("Address filters file '%s' could not be created.", name.c_str());
        return false;
    }
    for (const auto& filter : m_filters)
        file << filter->GetText() << '=' << (filter->IsEnabled() ? "on" : "off") << '\n';
    file.close();
    if (!file) {
        LogWarning("Address filters file '%s' could not be written.", name.c_str());
        return false;
    }
    return true;
}

CAddressFilter* CAddressFilterList::AddFilter(const std::string& text, bool enabled) {
    if (text.empty())
        return nullptr;
    m_filters.push_back(std::make_unique<CAddressFilter>(text, enabled));
    return m_filters.back().get();
}

CAddressFilterList& AddressFilterList() {
    static CAddressFilterList list;
    return list;
}

#include "calls/AddressFilterList.h"

#include "core/Configuration.h"
#include "core/Log.h"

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
    std::ifstream file(name);
    if (!file) {
        LogDebug("Address filters file '%s' could not be opened.", name.c_str());
        return !m_filters.empty();
    }
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string text = Trim(line.substr(0, equals));
        std::string value = Trim(line.substr(equals + 1));
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (value == "on")
            AddFilter(text, true);
        else if (value == "off")
            AddFilter(text, false);
    }
    return !m_filters.empty();
}

bool CAddressFilterList::Save(const std::string& fileName) const {
    const std::string name = FileNameOrOption(fileName);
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

#include "capture/TranslationTable.h"

#include "core/Log.h"
#include "core/SettingsFile.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"
#include "platform/markup/Markup.h"
#include "platform/markup/NumberText.h"

#include <algorithm>

namespace {

constexpr const char* kLineEnd = "\r\n";

bool Applies(int32_t type, int source) {
    switch (type) {
    case CTranslationTable::TRANSLATE_ALL:
        return true;
    case CTranslationTable::TRANSLATE_SOURCE:
        return source == 1;
    case CTranslationTable::TRANSLATE_DESTINATION:
        return source == 0;
    default:
        return false;
    }
}

} // namespace

int CTranslationTable::Set(const std::string& from, const std::string& to, int type) {
    std::lock_guard lock(m_lock);
    m_entries[from] = Entry{to, type};
    return static_cast<int>(m_entries.size());
}

std::string CTranslationTable::Translate(const std::string& address, int source) const {
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(address);
    if (found == m_entries.end() || !Applies(found->second.type, source))
        return address;
    return found->second.to;
}

CTranslationTable& CTranslationTable::CopyFrom(const CTranslationTable& other) {
    if (&other == this)
        return *this;
    std::map<std::string, Entry> entries;
    {
        std::lock_guard lock(other.m_lock);
        entries = other.m_entries;
    }
    for (const auto& [from, entry] : entries)
        Set(from, entry.to, entry.type);
    return *this;
}

void CTranslationTable::RemoveAll() {
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

bool CTranslationTable::IsEmpty() const {
    std::lock_guard lock(m_lock);
    return m_entries.empty();
}

const std::string& CTranslationTable::ToXml(const std::string& indent) {
    std::lock_guard lock(m_lock);
    m_xml.clear();
    if (m_entries.empty())
        return m_xml;
    StrAppendFormat(m_xml, "%s<translations>%s", indent.c_str(), kLineEnd);
    // The texts are escaped: an address text of a document received from a peer must not
    // become markup of the documents this probe sends on.
    for (const auto& [from, entry] : m_entries)
        StrAppendFormat(m_xml, "%s    <map from=\"%s\" to=\"%s\" type=\"%d\" />%s", indent.c_str(),
                        EscapeXmlAttribute(from).c_str(), EscapeXmlAttribute(entry.to).c_str(),
                        entry.type, kLineEnd);
    StrAppendFormat(m_xml, "%s</translations>%s", indent.c_str(), kLineEnd);
    return m_xml;
}

int CTranslationTable::ReadMaps(CMarkup& markup) {
    int read = 0;
    markup.IntoElem();
    for (; markup.FindElem("map"); ++read)
        Set(markup.GetAttrib("from"), markup.GetAttrib("to"),
            NumberText::ReadInt(markup.GetAttrib("type")));
    markup.OutOfElem();
    return read;
}

bool CTranslationTable::Load(const std::string& path) {
    const SettingsFileText file = ReadSettingsFile(path);
    if (file.status == LoadStatus::Missing)
        return false;
    std::string text = file.text;
    std::erase(text, '\r');
    std::erase(text, '\n');
    CMarkup markup;
    const bool read = file.status == LoadStatus::Read && markup.SetDoc(text) &&
                      markup.FindElem("translations") && ReadMaps(markup) > 0;
    if (!read)
        LogWarning("Settings: Invalid configuration file format.");
    return read;
}

CTranslationTable& TranslationTable() {
    static CTranslationTable table;
    return table;
}

// The peer file, one INI section per program instance, and the one-line form of a peer.
#include "peer/PeerObject.h"

#include "core/IniFile.h"
#include "core/Log.h"
#include "platform/StrFormat.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kTextBufferSize = 255;

std::string SectionName(int instance) {
    return StrFormat("Instance %d", instance);
}

// The leading-digits reading of a number field: no digits give 0.
int LeadingNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

} // namespace

int CPeerObject::LoadPeerFile(const std::string& path, int instance) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return 0;
    const std::string section = SectionName(instance);
    CIniFile file(path);
    file.SetSection(section);
    if (!file.Open())
        return 0;
    if (!file.SectionExists(section)) {
        file.Close();
        return 0;
    }

    struct TextKey {
        const char* key;
        void (CPeerObject::*set)(const std::string&);
    };
    static constexpr TextKey kTexts[] = {{"Peer Name", &CPeerObject::SetDisplayName},
                                         {"Peer ID", &CPeerObject::SetId},
                                         {"Peer Address", &CPeerObject::SetAddress},
                                         {"Reporting Station", &CPeerObject::SetReportingStation}};
    for (const TextKey& text : kTexts) {
        std::string value;
        file.GetString(text.key, value, "", kTextBufferSize);
        if (value.empty()) {
            LogError("Error querying peer file '%s' for section '%s', tag '%s'.", path.c_str(),
                     section.c_str(), text.key);
            continue;
        }
        (this->*text.set)(value);
    }
    SetPort(file.GetInt("Peer Port", m_port));
    SetType(file.GetInt("Peer Type", m_type));
    SetLifespan(file.GetInt("Peer Lifespan", m_lifespan));
    SetPrivacy(file.GetInt("Peer Privacy", m_privacy));
    SetMode(file.GetInt("Peer Mode", m_mode));
    file.Close();
    return 1;
}

int CPeerObject::SavePeerFile(const std::string& path, int instance) const {
    CIniFile file(path);
    file.SetSection(SectionName(instance));
    file.Open();
    file.WriteString("Peer Name", m_displayName);
    file.WriteString("Peer ID", m_id);
    file.WriteString("Peer Address", m_address);
    file.WriteInt("Peer Port", m_port);
    file.WriteInt("Peer Type", m_type);
    file.WriteInt("Peer Lifespan", m_lifespan);
    file.WriteInt("Peer Privacy", m_privacy);
    file.WriteInt("Peer Mode", m_mode);
    file.WriteString("Reporting Station", m_reportingStation);
    return file.Flush() ? 1 : 0;
}

bool CPeerObject::FormatPeerLine(std::string& out) const {
    out = StrFormat("%s\t%s\t%s\t%d\t%d\t%d\t%d\n", m_displayName.c_str(), m_id.c_str(),
                    m_address.c_str(), m_port, m_type, m_lifespan, m_privacy);
    return !m_displayName.empty() && !m_address.empty();
}

bool CPeerObject::ParsePeerLine(const std::string& text) {
    size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return false;
    m_displayName = text.substr(0, tab);
    std::string rest = text.substr(tab + 1);

    // Each field up to the next tab; a field whose tab is missing keeps its old value, and the
    // last one (privacy) takes the whole rest.
    auto next = [&rest](std::string& field) {
        const size_t at = rest.find('\t');
        if (at == std::string::npos)
            return false;
        field = rest.substr(0, at);
        rest.erase(0, at + 1);
        return true;
    };
    std::string field;
    if (next(field)) {
        m_id = field;
        if (next(field)) {
            m_address = field;
            if (next(field)) {
                m_port = LeadingNumber(field);
                if (next(field)) {
                    m_type = LeadingNumber(field);
                    if (next(field)) {
                        m_lifespan = LeadingNumber(field);
                        m_privacy = LeadingNumber(rest);
                    }
                }
            }
        }
    }
    return !m_displayName.empty() && !m_id.empty() && !m_address.empty() && m_port != 0;
}

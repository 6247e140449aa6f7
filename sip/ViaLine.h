#pragma once

#include "sip/SipMessageLine.h"

// The Via header: one or more hops, each a sent-protocol, a sent-by and parameters.
class CViaLine : public CSipMessageLine {
public:
    explicit CViaLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_VIA, text) {}
    const char* GetClassName() const override { return "CViaLine"; }
    bool Validate() override;
    // Given no URL: the maddr when there is one, else the host of the first hop's sent-by.
    std::optional<std::string> GetHost(std::optional<std::string_view> url = {}) override;

    // The branch at a zero-based index, "" past the end.
    std::string GetBranch(std::size_t index) const;
    const std::vector<std::string>& GetProtocols() const { return m_protocols; }
    const std::vector<std::string>& GetSentBy() const { return m_sentBy; }
    const std::vector<std::string>& GetBranches() const { return m_branches; }
    // The first hop's transport ("UDP").
    const std::string& GetTransport() const { return m_transport; }
    const std::string& GetMaddr() const { return m_maddr; }

private:
    bool ReadHopParameters(std::string_view& value);

    std::vector<std::string> m_protocols;
    std::vector<std::string> m_sentBy;
    std::vector<std::string> m_branches;
    std::string m_transport;
    std::string m_maddr;
};

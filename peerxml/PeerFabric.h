#pragma once

#include "platform/markup/Markup.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAlarmThresholds;
class CFabricElement;
class CPeerObject;
class CPeerXmlElement;

// Reads a peer document into its element tree. One reader serves one thread; it owns the tree
// of its last parse, which its callers borrow until the next parse or the reader's end.
//
// What the reader refuses stays out of the tree: unknown elements (a warning each, their
// content not visited), and whole documents that are not well formed, too large for the parser
// or nested deeper than kMaxDepth elements (an error; no tree at all).
class CPeerFabric : public CMarkup {
public:
    // The kinds whose elements the reader counts, in the order of the counts.
    enum ElementKind {
        PEERXML,
        STATUS,
        CALLSTATUS,
        CALLSUMMARY,
        CALLDETAIL,
        MEDIASUMMARY,
        MEDIADETAIL,
        ERROR,
        WATCHES,
        SETWATCH,
        WATCH,
        ALERT,
        ALARM,
        SOURCE,
        DESTINATION,
        TESTPLAN,
        NETLAT,
        TESTRESULT,
        SNMP,
        ALERTS,
        ALARMS,
        EVENTS,
        EVENT,
        OTHERMEDIA,
        RTCP,
        RPT,
        NPR,
        CONFIGURATION,
        PROBECONFIG,
        SITESUMMARY,
        FTPSETTINGS,
        UPDATE,
        CAPTURE,
        STANDBY,
        kElementKinds
    };
    static constexpr int kMaxDepth = 16;

    CPeerFabric();
    ~CPeerFabric() override;

    // True when the text is a well-formed document whose root is `peerxml`; its tree is then
    // GetRoot().
    virtual bool ParseDocument(std::string_view text);
    // Reads a payload element without the document frame and hangs it under a new empty root.
    virtual bool ParseElement(std::string_view text);

    CPeerXmlElement* GetRoot() const { return m_root.get(); }
    // The element at the current position, or null for an unknown one.
    std::unique_ptr<CFabricElement> ReadElement();

    int GetCount(ElementKind kind) const { return m_counts[kind]; }
    int GetErrorCount() const { return m_errors; }
    int GetWarningCount() const { return m_warnings; }
    const std::vector<std::string>& GetMessages() const { return m_messages; }

    // True for exactly "true", "yes", "y" or "1"; otherwise the default.
    static bool ToBool(const std::string& text, bool defaultValue);

    // ---- The walkers: what the last parse holds, applied where it belongs. Each looks at the
    // counts and at the root's direct children; with no root they do nothing. They change peer
    // records, so they are built with the peer library (peer/PeerFabricWalkers.cpp) and run on
    // the thread that owns the peers.
    //
    // A status document's one `status` (and the root's peer id) into the peer; the result of
    // CStatusElement::ApplyTo, false when nothing was applied.
    bool ApplyStatus(CPeerObject& peer) const;
    // A call report request: the peer's call-status mode, frequency and depth; true when
    // applied.
    bool ApplyCallStatus(CPeerObject& peer) const;
    // A watch subscription (`subscribe`) or its withdrawal: the watches this peer placed become
    // the document's `setwatch` values, or none. The operator's own watches and those of other
    // peers are never touched. True for a complete subscription (one `callstatus`, one
    // `watches`, a `setwatch` at least).
    bool ApplyWatches(CPeerObject& peer, bool subscribe) const;
    // An alert and alarm subscription: the thresholds it sets, the subscriber listed at the
    // publisher for every metric, its trap target and flags. A trap target that is no single
    // host's address (a broadcast, this host's directed broadcasts included, a multicast or
    // reserved address, 0.0.0.0, a name, none) is not taken, nor the markers beside it: it is
    // named in `refusedTrapTarget` when given ("" when none was refused), else logged here.
    // Always false: callers use it for its effects.
    bool ApplyEvents(CPeerObject& publisher, CPeerObject& subscriber, CAlarmThresholds& thresholds,
                     std::string* refusedTrapTarget = nullptr) const;
    // Its withdrawal: the named rows cleared and the named subscriptions ended. Always false.
    bool RemoveEvents(CPeerObject& publisher, CPeerObject& subscriber,
                      CAlarmThresholds& thresholds) const;

private:
    struct Reader;

    void StartParse(std::string_view text);
    bool ReadRoot();
    void ReadChildren(CFabricElement& element);
    void Count(ElementKind kind) { ++m_counts[kind]; }
    void NotWellFormed(std::string_view text, const char* what, const char* logFormat);
    std::string SummaryLine(const char* format) const;

    std::vector<std::string> m_messages;
    int m_errors = 0;
    int m_warnings = 0;
    std::array<int, kElementKinds> m_counts{};
    std::unique_ptr<CPeerXmlElement> m_root;
    bool m_tooDeep = false;
};

// The document frame's opening: the XML declaration, the doctype and the root's start tag, with
// the sender's peer id (and the customer's id when not empty) on the root when it has one. What
// a peer writes ends with the body's elements and "</peerxml>\r\n".
std::string PeerXmlDocumentHead(const std::string& peerId,
                                const std::string& customerId = std::string());

// Wraps a body in the document frame, with the sender's peer id on the root when it has one.
const std::string& BuildPeerXmlDocument(const std::string& peerId, const std::string& body,
                                        std::string& result);
// The same with the customer's id as the root's `custid` when it is not empty (a peer's status
// document names the customer it reports for).
const std::string& BuildPeerXmlDocument(const std::string& peerId, const std::string& customerId,
                                        const std::string& body, std::string& result);

// The document with the value of every password, community and secret attribute blanked, for
// logs and traces.
std::string RedactPasswords(std::string_view document);

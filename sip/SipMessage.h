#pragma once

#include "sip/ErrorMessages.h"
#include "sip/SipLineSet.h"
#include "sip/SipTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CSipMessageLine;
struct SipHeaderEntry;

// One SIP message: its lines as typed line objects in the order read, the problems found, and
// the values that the rest of the system reads most often. The subclass (one per method, see
// SipMethodMessages.h) fixes the method id. The message keeps one copy of the text it was given;
// every line object holds its own text. A message is used by one thread at a time.
//
// Source and destination are seen from the message: in a request the From party is the source,
// in a response the To party is.
class CSipMessage : public CSipLineSet {
public:
    ~CSipMessage() override;

    // Parses `text`, or the text given before when none is given, at `level` (see
    // CSipMessageParser). Lines, problems and body of an earlier parse go; the party fields and
    // numbers stay until overwritten. Returns the valid flag.
    bool ParseText(std::optional<std::string_view> text, int level);

    // The text of a response to this message with `statusCode`: its status line, the lines the
    // rule table copies into responses (the To line replaced by `replacementTo` when that is not
    // empty, the Content-Length line left out) and a Server line. No empty line, no body.
    virtual const std::string& Format(int statusCode, const char* replacementTo = nullptr);
    // Deletes lines and problems and empties every field but kind, method, level and the
    // formatted text.
    virtual void Reset();
    // Reports every mandatory line that the message lacks (error 14); true when none is missing.
    virtual bool CheckRequired();
    // Appends a generic line holding `text`.
    virtual bool AddLine(std::string_view text);
    virtual bool Parse();
    // Rebuilds the work text from the lines; true when it is not empty.
    virtual bool BuildText();

    // Checks every line against its grammar and the rule table once; true when all passed and
    // the message holds no error.
    bool CheckRules();

    // Appends (index -1) or inserts `line`, first giving it `text` when one is given. At level 4
    // the line is validated first and, when it fails, dropped with its problems copied into the
    // message's list; the result is then null. Otherwise the line added.
    CSipMessageLine* AppendLine(std::unique_ptr<CSipMessageLine> line,
                                std::optional<std::string_view> text = std::nullopt);
    CSipMessageLine* InsertLine(std::unique_ptr<CSipMessageLine> line,
                                std::optional<std::string_view> text, std::ptrdiff_t index);

    // The rebuilt text at level 3 and above, else the text as given.
    const std::string& GetText();
    bool WriteToFile(const std::string& path);

    int GetMethod() const { return m_method; }
    bool IsMethod(int method) const { return m_method == method; }
    const char* GetMethodName() const;
    int GetKind() const { return m_kind; }
    bool IsKind(int kind) const { return m_kind == kind; }
    const char* GetTypeName() const;
    bool IsValid() const { return m_valid; }
    int GetParseLevel() const { return m_parseLevel; }
    int GetLineCount() const { return m_lineCounter; }

    // The status code of a response (0 for a request or without a status line).
    int GetResponseCode() const;
    // The reason text of a response; null for a request or without a status line.
    const char* GetResponseText() const;
    int GetCSeqNumber() const { return m_cseqNumber; }
    // The first branch of the last Via line; without one, "Call-ID:method:CSeq".
    const std::string& GetTransactionId();

    std::size_t GetErrorCount() const { return m_errors.GetCount(); }
    const CErrorMessage* GetError(std::ptrdiff_t index) const { return m_errors.GetAt(index); }
    CErrorMessage* GetError(std::ptrdiff_t index) { return m_errors.GetAt(index); }
    const CErrorMessages& GetErrors() const { return m_errors; }

    // Whether an SDP block was met or a Content-Length other than 0 was read.
    bool HasBody() const { return m_sdpSeen || m_bodyAnnounced; }
    bool HasSDP() const { return m_sdpSeen; }
    const std::string& GetGivenText() const { return m_givenText; }
    // The text after the first empty line (a view into the given text).
    std::string_view GetPayload() const { return m_body; }
    const std::string& GetCallID() const { return m_callID; }
    const std::string& GetSourceDisplayName() const { return m_sourceDisplayName; }
    const std::string& GetSourceUser() const { return m_sourceUser; }
    const std::string& GetSourceURI() const { return m_sourceUrl; }
    const std::string& GetSourceTag() const { return m_sourceTag; }
    const std::string& GetDestDisplayName() const { return m_destDisplayName; }
    const std::string& GetDestUser() const { return m_destUser; }
    const std::string& GetDestURI() const { return m_destUrl; }
    const std::string& GetDestTag() const { return m_destTag; }
    int GetExpires() const { return m_expires; }

    static const char* GetMethodName(int method);
    static const char* GetTypeName(int kind);
    static const char* GetReasonPhrase(int statusCode);
    static const char* GetWarningText(int warningCode);
    // Whether `text` starts like an SDP line ("v=", "m=", ...).
    static bool IsSdpLine(std::string_view text);

    static uint64_t GetInstancesCreated() { return s_created.load(std::memory_order_relaxed); }
    static uint64_t GetInstancesDestroyed() { return s_destroyed.load(std::memory_order_relaxed); }

protected:
    explicit CSipMessage(int method);

    // One logical line from `rest` (continuation lines joined, trailing white space removed);
    // the result points into `rest`'s text or into `scratch`.
    std::string_view GetNextLine(std::string_view& rest, std::string& scratch);

private:
    struct ParseState;

    bool ParseStartLine(std::string_view line);
    bool TakeStartLine(std::unique_ptr<CSipMessageLine> line, std::string_view text, int kind);
    void AddHeaderLine(const SipHeaderEntry& entry, std::string_view text, ParseState& state);
    void ReadHeaderLine(CSipMessageLine& line, ParseState& state);
    void KeepExpires(int seconds);
    void SetParty(const CSipMessageLine& line, bool source);
    void AddNonHeaderLine(std::string_view line, std::string_view& rest, ParseState& state);
    void ParseSdp(std::string_view firstLine, std::string_view& rest);
    void CopyProblems(const CSipMessageLine& line);
    // The body after the headers that end at `headerEnd` (the first CR LF CR LF; npos for none).
    void TakeBody(std::size_t headerEnd);

    int m_kind = MESSAGE_KIND_UNDEFINED;
    int m_method;
    CErrorMessages m_errors;
    int m_lineCounter = 0;
    bool m_valid = false;
    std::string m_workText;
    std::string m_givenText;
    std::string m_formattedText;
    int m_parseLevel = 0;
    bool m_sdpSeen = false;
    bool m_bodyAnnounced = false;
    bool m_rulesChecked = false;
    std::string m_callID;
    std::string m_transactionId;
    std::string m_destTag;
    std::string m_sourceTag;
    std::string m_destDisplayName;
    std::string m_destUser;
    std::string m_sourceUser;
    std::string m_sourceDisplayName;
    std::string m_destUrl;
    std::string m_sourceUrl;
    std::string_view m_body;
    int m_cseqNumber = 0;
    int m_expires = 0;
    mutable int m_statusCode = 0;
    mutable std::string m_reasonText;

    static std::atomic<uint64_t> s_created;
    static std::atomic<uint64_t> s_destroyed;
};

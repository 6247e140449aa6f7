#include "ui/model/RowWriters.h"

#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "h323/H323Call.h"
#include "platform/StrFormat.h"
#include "ui/model/RowTexts.h"
#include "ui/model/TabList.h"

namespace {

// The texts a call shows in the columns whose meaning depends on its protocol.
struct PartyTexts {
    std::string sourceId;
    std::string sourceName;
    std::string destId;
    std::string destName;
    std::string callId;
    std::string conferenceId;
    bool hasConferenceId = false;
};

bool PartyTextsOf(const CVoIPCall& call, const char*& protocol, PartyTexts& texts) {
    if (const auto* sip = dynamic_cast<const CSipCall*>(&call);
        sip && !dynamic_cast<const CSkinnyCall*>(&call)) {
        protocol = "SIP";
        texts = {sip->GetFullSourceURI(),
                 sip->GetSourceDisplayName(),
                 sip->GetDestURI(),
                 sip->GetDestDisplayName(),
                 sip->GetCallID(),
                 std::string(),
                 false};
        return true;
    }
    if (const auto* h323 = dynamic_cast<const CH323Call*>(&call)) {
        protocol = "H.323";
        texts = {h323->GetSourceE164(),
                 h323->GetSourceH323ID(),
                 h323->GetDestE164(),
                 h323->GetDestH323ID(),
                 h323->GetCallID(),
                 h323->GetConferenceID(),
                 true};
        return true;
    }
    if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(&call)) {
        protocol = "Skinny";
        texts = {skinny->sourceId,
                 skinny->sourceName,
                 skinny->destId,
                 skinny->destName,
                 StrFormat("%d", skinny->GetCallReference()),
                 std::string(),
                 false};
        return true;
    }
    protocol = "";
    return false;
}

// Writes a cell found by caption; a list without that column is left alone.
void SetByCaption(CTabList& list, int row, std::string_view caption, std::string text) {
    const int column = FindColumn(list.GetSpec(), caption);
    if (column >= 0)
        list.Rows().SetText(row, column, std::move(text));
}

std::shared_ptr<CVoIPCall> CallOf(const CTabList& list, int row) {
    return list.Rows().GetObject(row).As<CVoIPCall>();
}

} // namespace

int GetStatusImage(const CDataConnection* object) {
    if (!object)
        return -1;
    switch (object->GetState()) {
    case STATE_REGISTERING:
    case STATE_CONNECTING:
        return 3;
    case STATE_REGISTERED:
    case STATE_CONNECTED:
        return 0;
    case STATE_REDIRECTING:
    case STATE_BUSY:
        return 5;
    case STATE_NO_ANSWER:
    case STATE_WARNING:
    case STATE_NOT_AVAILABLE:
        return 1;
    case STATE_COMPLETED:
    case STATE_UNREGISTERED:
        return 4;
    case STATE_ERROR:
        return 2;
    default:
        return -1;
    }
}

void UpdateCallRow(CTabList& list, int row) {
    const std::shared_ptr<CVoIPCall> call = CallOf(list, row);
    if (!call)
        return;
    CListRows& rows = list.Rows();
    rows.SetText(row, 0, call->GetStateText());
    rows.SetIcon(row, GetStatusImage(call.get()));

    const char* protocol = "";
    PartyTexts parties;
    const bool known = PartyTextsOf(*call, protocol, parties);
    SetByCaption(list, row, "Protocol", protocol);
    SetByCaption(list, row, "Started", FormatClockTime(call->GetStartTime()));
    // A call not yet answered keeps what its cell shows.
    if (const int64_t duration = call->GetDuration(); duration > 0)
        SetByCaption(list, row, "Duration", FormatSpan(duration));
    SetByCaption(list, row, "Terminator", call->GetCallTerminatorText());
    SetByCaption(list, row, "Source Address", call->GetSourceAddress());
    SetByCaption(list, row, "Destination Address", call->GetDestAddress());
    SetByCaption(list, row, "Registered With", call->GetRegistrar());
    if (!known)
        return;
    SetByCaption(list, row, "Source ID/E.164", parties.sourceId);
    SetByCaption(list, row, "Source Name/H.323 ID", parties.sourceName);
    SetByCaption(list, row, "Destination ID/E.164", parties.destId);
    SetByCaption(list, row, "Destination Name/H.323 ID", parties.destName);
    SetByCaption(list, row, "Call ID", parties.callId);
    if (parties.hasConferenceId)
        SetByCaption(list, row, "Conference ID", parties.conferenceId);
}

void UpdateRegistrationRow(CTabList& list, int row, int64_t now, bool replaying) {
    const std::shared_ptr<CVoIPCall> registration = CallOf(list, row);
    if (!registration)
        return;
    CListRows& rows = list.Rows();
    rows.SetText(row, 0, registration->GetStateText());
    rows.SetIcon(row, GetStatusImage(registration.get()));
    SetByCaption(list, row, "Address", registration->GetSourceAddress());
    SetByCaption(list, row, "Registrar/Gatekeeper", registration->GetRegistrar());

    if (const int64_t since = registration->GetRegistrationTime(); since > 0) {
        SetByCaption(list, row, "Time", FormatClockTime(since));
        const int ttl = registration->GetRegistrationTTL();
        if (ttl > 0) {
            SetByCaption(list, row, "TTL", FormatSpan(ttl));
            if (!replaying) {
                const int64_t expires = since + ttl;
                SetByCaption(list, row, "Expires", FormatClockTime(expires));
                SetByCaption(list, row, "Remaining",
                             expires - now > 0 ? FormatSpan(expires - now) : "Expired");
            }
        } else {
            SetByCaption(list, row, "TTL", "");
            SetByCaption(list, row, "Expires", "");
            SetByCaption(list, row, "Remaining", "");
        }
    }

    const char* protocol = "";
    PartyTexts parties;
    if (PartyTextsOf(*registration, protocol, parties) && std::string_view(protocol) != "Skinny") {
        SetByCaption(list, row, "User ID/E.164", parties.sourceId);
        SetByCaption(list, row, "User Name/H.323 ID", parties.sourceName);
    }
}

void UpdateEndpointRow(CTabList& list, int row) {
    const std::shared_ptr<CEndpoint> endpoint = list.Rows().GetObject(row).As<CEndpoint>();
    if (!endpoint)
        return;
    // A copy of one moment: the IP thread goes on changing the endpoint meanwhile.
    const CEndpoint::ViewFacts facts = endpoint->GetViewFacts();
    CListRows& rows = list.Rows();
    if (!facts.active) {
        rows.SetText(row, 0, "Inactive");
        rows.SetIcon(row, 2);
    } else if (facts.kind == 1) {
        rows.SetText(row, 0, "Receiving");
        rows.SetIcon(row, 0);
    } else {
        rows.SetText(row, 0, "Calling");
        rows.SetIcon(row, 1);
    }
    // A text once shown stays: a later, different address does not replace it.
    auto fillOnce = [&](std::string_view caption, const std::string& text) {
        const int column = FindColumn(list.GetSpec(), caption);
        if (column >= 0 && rows.GetText(row, column).empty() && !text.empty())
            rows.SetText(row, column, text);
    };
    fillOnce("IP Address", facts.address);
    fillOnce("MAC Address", facts.mac);
    fillOnce("Description", facts.description);
    SetByCaption(list, row, "Online", FormatDaySpan(endpoint->GetLastActivity()));
    SetByCaption(list, row, "Placed", FormatCount(facts.placed));
    SetByCaption(list, row, "Received", FormatCount(facts.received));
    SetByCaption(list, row, "Successful", FormatCount(facts.successful));
    SetByCaption(list, row, "Failed", FormatCount(facts.failed));
    SetByCaption(list, row, "Registered With", facts.registeredWith);
    SetByCaption(list, row, "Bandwidth Used (KB)", FormatCount(static_cast<int64_t>(facts.kBytes)));
}

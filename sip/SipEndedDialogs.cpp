#include "sip/SipEndedDialogs.h"

bool CSipEndedDialogs::EndedBefore(std::string_view callId, int64_t time, int& cseq) const {
    const int* const found = m_dialogs.Find(callId, time);
    if (found == nullptr)
        return false;
    cseq = *found;
    return true;
}

CSipEndedDialogs& SipEndedDialogs() {
    static CSipEndedDialogs dialogs;
    return dialogs;
}

CSipEndedDialogs& SipRefusedDialogs() {
    static CSipEndedDialogs dialogs(3'600'000'000);
    return dialogs;
}

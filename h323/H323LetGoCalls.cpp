#include "h323/H323LetGoCalls.h"

#include "platform/StrFormat.h"

std::string CallSignalKey(const std::string& address, int port, const std::string& otherAddress,
                          int otherPort, int callReference) {
    std::string one = StrFormat("%s:%d", address.c_str(), port);
    std::string other = StrFormat("%s:%d", otherAddress.c_str(), otherPort);
    if (other < one)
        one.swap(other);
    return StrFormat("%s::%s-%d", one.c_str(), other.c_str(), callReference);
}

CH323LetGoCalls& H323EndedCalls() {
    static CH323LetGoCalls calls;
    return calls;
}

CH323LetGoCalls& H323RefusedCalls() {
    static CH323LetGoCalls calls(3'600'000'000);
    return calls;
}

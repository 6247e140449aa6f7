#pragma once

#include "platform/MessageBus.h"

#include <functional>
#include <optional>

class CDisplayLists;

// The main view's handling of the analyzer's messages: each becomes a display-list operation.
// While the analyzer is stopped the add, update and delete messages are passed on untouched
// (alerts and alarms are still let go); a message without its object is passed on too.
// User-interface thread only.
class CMainViewMessages {
public:
    explicit CMainViewMessages(CDisplayLists& lists) : m_lists(lists) {}

    void SetStopped(bool stopped) { m_stopped = stopped; }
    bool IsStopped() const { return m_stopped; }

    // Called when a registration row that is selected is changed or cleared, so the view shows
    // it again or blanks its details.
    void SetRegistrationShown(std::function<void(bool cleared)> handler) {
        m_registrationShown = std::move(handler);
    }

    // The result of a handled message; none when the message is passed on.
    std::optional<int> Handle(const ViewMessage& message);

private:
    std::optional<int> CallError(const ViewMessage& message);
    std::optional<int> RegistrationError(const ViewMessage& message);
    std::optional<int> ClearRegistration(const ViewMessage& message);
    std::optional<int> UpdateRegistration(const ViewMessage& message);
    std::optional<int> RemoveRogueChannel(const ViewMessage& message);

    CDisplayLists& m_lists;
    bool m_stopped = false;
    std::function<void(bool)> m_registrationShown;
};

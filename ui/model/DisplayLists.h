#pragma once

#include "platform/MessageBus.h"
#include "platform/TimerQueue.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class CAlertAlarm;
class CDataConnection;
class CDataConnectionList;
class CEndpoint;
class CMainLists;
class CRTP_Media_Channel;
class CTabList;
class CVoIPCall;

// What the main view does with each object the analyzer reports: which list shows it, which
// of the analyzer's connection lists holds it, when a finished item leaves the screen, and when
// the view lets go of it. User-interface thread only.
//
// A call or registration is shared by several connection lists; the view drops its own hold
// only once it has taken the object out of the last list it manages ("deleting" it here means
// that: the object itself goes with its last holder). Display timers run on the run's timer
// queue and only post the delete messages, holding the object weakly, so a timer never keeps
// an object alive nor reaches a row.
class CDisplayLists {
public:
    // Hands a message to the view's own queue, as the analyzer's posts reach it.
    using Poster = std::function<void(ViewMessage message)>;
    // Tells the view that the selected row of a list went, so it blanks that list's details.
    using SelectionGone = std::function<void(int listId)>;

    CDisplayLists(CMainLists& lists, Poster poster);

    // The run's timer queue for the display timers; null between runs (nothing is armed).
    void SetTimerQueue(TimerQueue* queue) { m_timers = queue; }
    // Whether the run whose messages the view handles now is a replay. The view learns it from
    // the run's start message, in order with the messages of that run, so a burst handled after
    // the analyzer has already stopped is still handled as the replay's.
    void SetReplaying(bool replaying) { m_replaying = replaying; }
    void SetSelectionGoneHandler(SelectionGone handler) { m_selectionGone = std::move(handler); }
    // Whether new alerts and alarms go to the trap queue from here: the view takes the
    // hand-off over from the window without a display only when it lists them.
    void SetQueueTraps(bool queue) { m_queueTraps = queue; }

    int AddCall(const std::shared_ptr<CVoIPCall>& call);
    int UpdateCall(const std::shared_ptr<CVoIPCall>& call);
    int CallComplete(const std::shared_ptr<CVoIPCall>& call);
    int CallError(const std::shared_ptr<CVoIPCall>& call, int code, const std::string& text);
    int AddCallToErrorList(const std::shared_ptr<CVoIPCall>& call, int code,
                           const std::string& text);
    int DeleteCall(const std::shared_ptr<CVoIPCall>& call);
    int AddRecentCall(const std::shared_ptr<CVoIPCall>& call);
    int DeleteError(const std::shared_ptr<CVoIPCall>& call);
    int AddWatch(const std::shared_ptr<CVoIPCall>& call);
    int DeleteWatch(const std::shared_ptr<CVoIPCall>& call);

    int AddRegistration(const std::shared_ptr<CVoIPCall>& registration);
    int UpdateRegistration(const std::shared_ptr<CVoIPCall>& registration);
    int RegistrationComplete(const std::shared_ptr<CVoIPCall>& registration);
    int RegistrationError(const std::shared_ptr<CVoIPCall>& registration, int code,
                          const std::string& text);
    int DeleteRegistration(const std::shared_ptr<CVoIPCall>& registration);

    int AddAlert(const std::shared_ptr<CAlertAlarm>& record);
    int AddAlarm(const std::shared_ptr<CAlertAlarm>& record);
    int DeleteAlert(const std::shared_ptr<CAlertAlarm>& record);
    int DeleteAlarm(const std::shared_ptr<CAlertAlarm>& record);

    int AddEndpoint(const std::shared_ptr<CEndpoint>& endpoint);
    int DeleteEndpoint(const std::shared_ptr<CEndpoint>& endpoint);

    int AddRogueAudio(const std::shared_ptr<CRTP_Media_Channel>& channel);
    int AddRogueVideo(const std::shared_ptr<CRTP_Media_Channel>& channel);
    int RemoveRogueAudio(const std::shared_ptr<CRTP_Media_Channel>& channel);
    int RemoveRogueVideo(const std::shared_ptr<CRTP_Media_Channel>& channel);

    // Rewrites one row of a call, registration or endpoint list from its object (the refresh
    // rewrites the rows the operator can see).
    void RefreshRow(int listId, int row, int64_t now);

    // Whether a list shows the object, and whether its row is the selected one.
    bool IsListed(int listId, const void* object);
    bool IsSelected(int listId, const void* object);

    // Start time of the first call listed in the run; 0 before it.
    int64_t GetFirstCallTime() const { return m_firstCallTime; }
    void ClearFirstCallTime() { m_firstCallTime = 0; }

private:
    // One of the lists whose removal follows the same steps (errors, watches).
    struct RemovalTexts;

    CTabList& List(int listId);
    bool Replaying() const;
    int InsertRow(int listId, bool onTop, const std::shared_ptr<CVoIPCall>& object,
                  const std::string& text, bool withIcon);
    TimerQueue::TimerId ArmDisplayTimer(const std::shared_ptr<CVoIPCall>& object, int64_t ms,
                                        unsigned message);
    void DisarmDisplayTimer(CDataConnection& object);
    TimerQueue* Timers() const;
    // The deletion rule: the view lets go of the object unless another of `lists` still holds
    // it. `stillIn` names the list ("%08x", "%s", "%d"), `deleting` counts `counted` ("%08x",
    // "%d"). True when the view let go.
    static bool LetGoUnlessHeld(const CVoIPCall& object, const char* stillIn,
                                std::initializer_list<CDataConnectionList*> lists,
                                const char* deleting, CDataConnectionList& counted);
    int Complete(const std::shared_ptr<CVoIPCall>& object, int listId, unsigned deleteMessage,
                 bool registration);
    int RemoveListed(const std::shared_ptr<CVoIPCall>& object, const RemovalTexts& texts);
    int AddAlertAlarm(const std::shared_ptr<CAlertAlarm>& record, int listId, bool alarm);
    int DeleteAlertAlarm(const std::shared_ptr<CAlertAlarm>& record, int listId, bool alarm);
    int AddRogue(const std::shared_ptr<CRTP_Media_Channel>& channel, int listId);
    int RemoveRogue(const std::shared_ptr<CRTP_Media_Channel>& channel, int listId);
    void Post(unsigned id, const std::shared_ptr<CVoIPCall>& object);

    CMainLists& m_lists;
    Poster m_poster;
    SelectionGone m_selectionGone;
    TimerQueue* m_timers = nullptr;
    bool m_queueTraps = true;
    bool m_replaying = false;
    int64_t m_firstCallTime = 0;
};

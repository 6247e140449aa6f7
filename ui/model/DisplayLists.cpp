#include "ui/model/DisplayLists.h"

#include "calls/DataConnectionList.h"
#include "calls/ErrorCategory.h"
#include "calls/VoIPCall.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "platform/StrFormat.h"
#include "ui/model/DisplayListIds.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainLists.h"
#include "ui/model/RowWriters.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

namespace {

constexpr auto kTimerLockWait = std::chrono::milliseconds(2000);
// A selected row's removal is tried again this much later, for as long as it stays selected.
constexpr int64_t kRetryMs = 2000;
// Each addition that leaves the list longer than this lets one old entry go.
constexpr size_t kMaxErrors = 100;
constexpr size_t kMaxWatches = 1000;

} // namespace

CDisplayLists::CDisplayLists(CMainLists& lists, Poster poster)
    : m_lists(lists), m_poster(std::move(poster)) {}

CTabList& CDisplayLists::List(int listId) {
    m_lists.Create(listId);
    return *m_lists.Find(listId);
}

bool CDisplayLists::IsListed(int listId, const void* object) {
    return List(listId).Rows().FindRow(object) >= 0;
}

bool CDisplayLists::IsSelected(int listId, const void* object) {
    CListRows& rows = List(listId).Rows();
    const int row = rows.FindRow(object);
    return row >= 0 && rows.IsSelected(row);
}

bool CDisplayLists::Replaying() const {
    return m_replaying;
}

TimerQueue* CDisplayLists::Timers() const {
    // The display timer shares its slot in the object with the registration's expiry timer,
    // so both live on the analyzer's queue when there is one.
    if (TimerQueue* queue = CDataConnection::GetTimerQueue())
        return queue;
    return m_timers;
}

void CDisplayLists::Post(unsigned id, const std::shared_ptr<CVoIPCall>& object) {
    if (!m_poster || !object)
        return;
    m_poster(ViewMessage{MessageTarget::MainView, id, 0, object, &typeid(CVoIPCall)});
}

int CDisplayLists::InsertRow(int listId, bool onTop, const std::shared_ptr<CVoIPCall>& object,
                             const std::string& text, bool withIcon) {
    CListRows& rows = List(listId).Rows();
    return rows.InsertRow(onTop ? 0 : rows.GetCount(), RowObject::Of(object), text,
                          withIcon ? GetStatusImage(object.get()) : -1);
}

TimerQueue::TimerId CDisplayLists::ArmDisplayTimer(const std::shared_ptr<CVoIPCall>& object,
                                                   int64_t ms, unsigned message) {
    TimerQueue* queue = Timers();
    if (!queue)
        return TimerQueue::kNoTimer;
    std::weak_ptr<CVoIPCall> weak = object;
    Poster poster = m_poster;
    return queue->CreateTimer(
        std::chrono::milliseconds(ms), std::chrono::milliseconds(0), [weak, poster, message] {
            // An object gone meanwhile has nothing left to remove.
            std::shared_ptr<CVoIPCall> held = weak.lock();
            if (held && poster)
                poster(ViewMessage{MessageTarget::MainView, message, 0, held, &typeid(CVoIPCall)});
        });
}

void CDisplayLists::DisarmDisplayTimer(CDataConnection& object) {
    const TimerQueue::TimerId timer = object.GetDisplayTimer();
    object.SetDisplayTimer(TimerQueue::kNoTimer);
    if (timer == TimerQueue::kNoTimer)
        return;
    // A one-shot timer that has fired is gone from its queue; that is no failure.
    if (TimerQueue* queue = Timers())
        queue->Cancel(timer);
}

bool CDisplayLists::LetGoUnlessHeld(const CVoIPCall& object, const char* stillIn,
                                    std::initializer_list<CDataConnectionList*> lists,
                                    const char* deleting, CDataConnectionList& counted) {
    for (CDataConnectionList* list : lists) {
        if (list->Contains(&object)) {
            LogDebug(stillIn, ObjectId(&object), list->GetName().c_str(),
                     static_cast<int>(list->GetCount()));
            return false;
        }
    }
    LogDebug(deleting, ObjectId(&object), static_cast<int>(counted.GetCount()));
    return true;
}

int CDisplayLists::AddCall(const std::shared_ptr<CVoIPCall>& call) {
    if (!call)
        return 0;
    int inserted = 0;
    if (ActiveConnectionList().Add(call)) {
        LogDebug("MainView::AddCall: Call item (%08x) added to Active List.", ObjectId(call.get()));
        if (m_firstCallTime == 0)
            m_firstCallTime = call->GetStartTime();
        const int row = InsertRow(kActiveCallList, Configuration.GetCallsInsertTop(), call,
                                  call->GetStateText(), true);
        UpdateCallRow(List(kActiveCallList), row);
        inserted = 1;
    }
    AddWatch(call);
    return inserted;
}

int CDisplayLists::UpdateCall(const std::shared_ptr<CVoIPCall>& call) {
    if (!call)
        return 0;
    if (!ActiveConnectionList().Contains(call.get()) &&
        !InactiveConnectionList().Contains(call.get())) {
        LogWarning("MainView::UpdateCall: Update called for %08x.  This call was not found in "
                   "either the Active or the Inactive call list.",
                   ObjectId(call.get()));
        return 0;
    }
    CTabList& list = List(kActiveCallList);
    const int row = list.Rows().FindRow(call.get());
    if (row < 0) {
        LogWarning("MainView::UpdateCall: Update called for %08x.  This call was not found in "
                   "call display list.",
                   ObjectId(call.get()));
        return 0;
    }
    UpdateCallRow(list, row);
    AddWatch(call);
    return 1;
}

int CDisplayLists::CallComplete(const std::shared_ptr<CVoIPCall>& call) {
    if (!call) {
        LogWarning("MainView::CallComplete: NULL call value passed in.");
        return 0;
    }
    return Complete(call, kActiveCallList, UM_DELETE_CALL, false);
}

int CDisplayLists::Complete(const std::shared_ptr<CVoIPCall>& object, int listId,
                            unsigned deleteMessage, bool registration) {
    CTabList& list = List(listId);
    const int row = list.Rows().FindRow(object.get());
    if (row < 0) {
        if (registration)
            LogInfo("MainView::RegistrationComplete: The registration %08x was not found in the "
                    "Registration Display List.",
                    ObjectId(object.get()));
        else
            LogError("MainView::CallComplete: The call %08x was not found in the Call Display "
                     "List. All contact with this call has been lost...",
                     ObjectId(object.get()));
        return 0;
    }
    if (registration)
        UpdateRegistrationRow(list, row, std::time(nullptr), Replaying());
    else
        UpdateCallRow(list, row);

    std::unique_lock lock(object->GetTimerLock(), kTimerLockWait);
    if (!lock.owns_lock()) {
        LogWarning(registration ? "MainView::RegistrationComplete: Timer mutex lock timeout."
                                : "MainView::CallComplete: Timer mutex lock timeout.");
        return 0;
    }
    object->DeleteTimers();
    DisarmDisplayTimer(*object);

    const int displayTime = Configuration.GetDisplayTime();
    if (displayTime == 0) {
        if (registration)
            LogWarning("MainView::RegistrationComplete: Configuration Display Time is set for %d.",
                       displayTime);
        Post(deleteMessage, object);
    } else {
        int64_t seconds = displayTime;
        // A short call leaves sooner: after twice its length.
        if (const int64_t duration = object->GetDuration(); duration > 0 && 2 * duration < seconds)
            seconds = 2 * duration;
        if (Replaying()) {
            // A replayed registration stays listed; a replayed call moves on at once.
            if (!registration)
                Post(deleteMessage, object);
        } else {
            const TimerQueue::TimerId timer =
                ArmDisplayTimer(object, seconds * 1000, deleteMessage);
            if (timer == TimerQueue::kNoTimer)
                LogError(registration
                             ? "MainView: Error creating registration display timer (Error code = "
                               "%d)."
                             : "MainView: Error creating VoIP Call timer (Error code = %d).",
                         0);
            object->SetDisplayTimer(timer);
        }
    }
    lock.unlock();
    AddWatch(object);
    return 1;
}

int CDisplayLists::CallError(const std::shared_ptr<CVoIPCall>& call, int code,
                             const std::string& text) {
    if (CallComplete(call) != 1) {
        LogError("MainView::CallError: Call Complete returned FALSE. ");
        return 0;
    }
    return AddCallToErrorList(call, code, text);
}

int CDisplayLists::AddCallToErrorList(const std::shared_ptr<CVoIPCall>& call, int code,
                                      const std::string& text) {
    if (!call || !ErrorConnectionList().Add(call))
        return 0;
    LogDebug("MainView::AddCallToErrorList: Call (%08x) added to Error List.",
             ObjectId(call.get()));
    if (std::shared_ptr<CVoIPCall> oldest = ErrorCategoryList().Add(code, text, call))
        DeleteError(oldest);

    const int row = InsertRow(kErrorList, Configuration.GetErrorsInsertTop(), call, text, true);
    CTabList& list = List(kErrorList);
    list.Rows().SetText(row, FindColumn(list.GetSpec(), "Code"), StrFormat("%03d", code));
    list.Rows().SetText(row, FindColumn(list.GetSpec(), "Description"), text);
    UpdateCallRow(list, row);

    if (ErrorConnectionList().GetCount() > kMaxErrors) {
        for (const auto& entry : ErrorConnectionList().Snapshot()) {
            auto held = std::dynamic_pointer_cast<CVoIPCall>(entry);
            if (held && DeleteError(held) == 1) {
                ErrorCategoryList().Remove(held.get());
                break;
            }
        }
    }
    if (Configuration.GetCaptureErrors())
        call->SaveCapture(nullptr);
    return 1;
}

int CDisplayLists::DeleteCall(const std::shared_ptr<CVoIPCall>& call) {
    if (!call)
        return 0;
    CTabList& list = List(kActiveCallList);
    const int row = list.Rows().FindRow(call.get());
    if (row < 0) {
        LogDebug("MainView::DeleteCall: Call %08x not found in call display list.",
                 ObjectId(call.get()));
    } else {
        const bool selected = list.Rows().IsSelected(row);
        if (selected && !Replaying()) {
            // The operator is looking at it: try again later.
            std::unique_lock lock(call->GetTimerLock(), kTimerLockWait);
            if (!lock.owns_lock()) {
                LogWarning("MainView::DeleteCall: Timer mutex lock timeout.");
                return 1;
            }
            DisarmDisplayTimer(*call);
            const TimerQueue::TimerId timer = ArmDisplayTimer(call, kRetryMs, UM_DELETE_CALL);
            if (timer == TimerQueue::kNoTimer) {
                LogError("MainView::DeleteCall: Error creating call display timer event(Error code "
                         "= %d).",
                         0);
                return 1;
            }
            call->SetDisplayTimer(timer);
            return 0;
        }
        if (selected) {
            if (m_selectionGone)
                m_selectionGone(kActiveCallList);
        } else if (!Replaying()) {
            std::unique_lock lock(call->GetTimerLock(), kTimerLockWait);
            if (lock.owns_lock())
                DisarmDisplayTimer(*call);
        }
        list.Rows().DeleteRow(row);
    }

    if (!ActiveConnectionList().Remove(call.get())) {
        LogDebug("MainView::DeleteCall: Couldn't remove %08x from the active list, orphaning call",
                 ObjectId(call.get()));
        return 0;
    }
    LogDebug("MainView::DeleteCall: Removed %08x from the Active list", ObjectId(call.get()));
    if (call->HasError()) {
        return LetGoUnlessHeld(
                   *call,
                   "MainView::DeleteCall: Call item (%08x) is still in the %s (%d), not deleted.",
                   {&WatchConnectionList(), &ErrorConnectionList(), &RegistrationConnectionList()},
                   "MainView::DeleteCall: Deleting call %08x.  There are %d items in the "
                   "InactiveList.",
                   InactiveConnectionList())
                   ? 1
                   : 0;
    }
    if (InactiveConnectionList().Add(call)) {
        LogDebug("MainView::DeleteCall: Added %08x to the inactive list", ObjectId(call.get()));
        AddRecentCall(call);
    } else {
        LogDebug("MainView::DeleteCall: Couldn't add %08x to the Inactive list, orphaning call",
                 ObjectId(call.get()));
    }
    return 0;
}

int CDisplayLists::AddRecentCall(const std::shared_ptr<CVoIPCall>& call) {
    if (!call) {
        LogWarning("MainView::AddRecentCall: Call Is NULL.");
        return 0;
    }
    const bool onTop = Configuration.GetCallsInsertTop();
    const int row = InsertRow(kRecentCallList, onTop, call, call->GetStateText(), true);
    CTabList& list = List(kRecentCallList);
    UpdateCallRow(list, row);

    // Trim the oldest rows, passing over the one the operator has selected.
    CListRows& rows = list.Rows();
    const int limit = std::max(Configuration.GetCallHistorySize(), 0);
    int passed = 0;
    while (rows.GetCount() > limit) {
        if (passed >= rows.GetCount())
            return 0;
        const int oldest = onTop ? rows.GetCount() - 1 - passed : passed;
        if (rows.IsSelected(oldest)) {
            ++passed;
            continue;
        }
        const std::shared_ptr<CVoIPCall> old = rows.GetObject(oldest).As<CVoIPCall>();
        if (!old)
            break;
        if (InactiveConnectionList().Remove(old.get()))
            LogDebug("MainView::AddRecentCall: Call (%08x) Removed From Inactive List.",
                     ObjectId(old.get()));
        rows.DeleteRow(oldest);
        LetGoUnlessHeld(
            *old, "MainView::AddRecentCall: Call item (%08x) is still in the %s (%d), not deleted.",
            {&WatchConnectionList(), &ErrorConnectionList(), &RegistrationConnectionList()},
            "MainView::AddRecentCall: Deleting call %08x.  There are %d items in the InactiveList.",
            InactiveConnectionList());
    }
    return 1;
}

int CDisplayLists::AddWatch(const std::shared_ptr<CVoIPCall>& call) {
    std::string field;
    std::string value;
    bool hasEntry = false;
    {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        // The analyzer may have marked the call watched already; the view takes it once.
        if (!call || g_Watches.empty() || call->IsWatchTaken())
            return 0;
        if (call->MatchWatches(g_Watches, field, value, hasEntry) == 0)
            return 0;
    }
    call->SetWatched();
    call->SetWatchTaken();
    if (hasEntry)
        return 0;
    int inserted = 0;
    if (!WatchConnectionList().Contains(call.get()) && WatchConnectionList().Add(call)) {
        LogDebug("MainView::AddWatch: Added Watch for call %08x, triggered by a '%s' field with a "
                 "value of '%s'.",
                 ObjectId(call.get()), field.c_str(), value.c_str());
        const int row = InsertRow(kWatchList, Configuration.GetWatchesInsertTop(), call,
                                  call->GetStateText(), true);
        CTabList& list = List(kWatchList);
        list.Rows().SetText(row, FindColumn(list.GetSpec(), "Found In"), field);
        list.Rows().SetText(row, FindColumn(list.GetSpec(), "Watch Trigger"), value);
        UpdateCallRow(list, row);
        inserted = 1;
    }
    if (WatchConnectionList().GetCount() > kMaxWatches) {
        for (const auto& entry : WatchConnectionList().Snapshot()) {
            if (WatchConnectionList().GetCount() <= kMaxWatches)
                break;
            auto held = std::dynamic_pointer_cast<CVoIPCall>(entry);
            if (held && DeleteWatch(held) == 1)
                break;
        }
    }
    return inserted;
}

void CDisplayLists::RefreshRow(int listId, int row, int64_t now) {
    switch (listId) {
    case kActiveCallList:
    case kRecentCallList:
    case kWatchList:
    case kErrorList:
        UpdateCallRow(List(listId), row);
        return;
    case kRegistrationList:
        UpdateRegistrationRow(List(listId), row, now, Replaying());
        return;
    case kEndpointList:
        UpdateEndpointRow(List(listId), row);
        return;
    default:
        return;
    }
}

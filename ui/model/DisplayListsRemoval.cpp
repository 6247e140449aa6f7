// The removal of error and watch entries, and the registrations' rows.
#include "ui/model/DisplayLists.h"

#include "calls/DataConnectionList.h"
#include "calls/ErrorCategory.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "ui/model/DisplayListIds.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainLists.h"
#include "ui/model/RowWriters.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

constexpr auto kRemovalLockWait = std::chrono::milliseconds(2000);
constexpr int64_t kRemovalRetryMs = 2000;

} // namespace

struct CDisplayLists::RemovalTexts {
    int listId;
    CDataConnectionList& own;
    unsigned retryMessage;
    const char* rowNotFound;
    const char* timerNotCreated;
    const char* lockTimeout;
    const char* notInList;
    const char* removed; // null: no line
    const char* stillIn;
    std::initializer_list<CDataConnectionList*> others;
    const char* deleting;
};

int CDisplayLists::RemoveListed(const std::shared_ptr<CVoIPCall>& object,
                                const RemovalTexts& texts) {
    if (!object)
        return 0;
    CTabList& list = List(texts.listId);
    const int row = list.Rows().FindRow(object.get());
    if (row < 0) {
        LogDebug(texts.rowNotFound, ObjectId(object.get()));
    } else {
        const bool selected = list.Rows().IsSelected(row);
        if (selected && !Replaying()) {
            std::unique_lock lock(object->GetTimerLock(), kRemovalLockWait);
            if (lock.owns_lock()) {
                DisarmDisplayTimer(*object);
                const TimerQueue::TimerId timer =
                    ArmDisplayTimer(object, kRemovalRetryMs, texts.retryMessage);
                if (timer != TimerQueue::kNoTimer) {
                    object->SetDisplayTimer(timer);
                    return 0;
                }
                LogError(texts.timerNotCreated, 0);
            } else {
                LogWarning("%s", texts.lockTimeout);
            }
        }
        if (selected && m_selectionGone)
            m_selectionGone(texts.listId);
        list.Rows().DeleteRow(row);
    }
    const auto position = texts.own.Find(object.get());
    if (position == CDataConnectionList::kNoPosition) {
        LogDebug(texts.notInList, ObjectId(object.get()));
        return 0;
    }
    texts.own.RemoveAt(position);
    if (texts.removed)
        LogDebug(texts.removed, ObjectId(object.get()));
    return LetGoUnlessHeld(*object, texts.stillIn, texts.others, texts.deleting, texts.own) ? 1 : 0;
}

int CDisplayLists::DeleteError(const std::shared_ptr<CVoIPCall>& call) {
    return RemoveListed(
        call,
        {kErrorList,
         ErrorConnectionList(),
         UM_DELETE_ERROR,
         "MainView::DeleteError: Call %08x not found in error display list.",
         "MainView::DeleteError: Error creating Error display timer event(Error code = %d).",
         "MainView::DeleteError: Timer mutex lock timeout.",
         "MainView::DeleteError: Error item %08x not found in ErrorList.",
         nullptr,
         "MainView::DeleteError: Error item (%08x) is still in the %s (%d), not deleted.",
         {&ActiveConnectionList(), &InactiveConnectionList(), &WatchConnectionList(),
          &RegistrationConnectionList()},
         "MainView::DeleteError: Deleting error call %08x.  There are %d items in the ErrorList."});
}

int CDisplayLists::DeleteWatch(const std::shared_ptr<CVoIPCall>& call) {
    return RemoveListed(
        call,
        {kWatchList,
         WatchConnectionList(),
         UM_DELETE_WATCH,
         "MainView::DeleteWatch: Call %08x not found in watch display list.",
         "MainView::DeleteWatch: Error creating Watch display timer event(Watch code = %d).",
         "MainView::DeleteWatch: Timer mutex lock timeout.",
         "MainView::DeleteWatch: Watch item %08x not found in WatchList.",
         "MainView::DeleteWatch: Removed Watch %08x, from Watch List",
         "MainView::DeleteWatch: Watch item (%08x) is still in the %s (%d), not deleted.",
         {&ActiveConnectionList(), &InactiveConnectionList(), &ErrorConnectionList(),
          &RegistrationConnectionList()},
         "MainView::DeleteWatch: Deleting Watch item %08x.  There are %d items in the WatchList."});
}

int CDisplayLists::AddRegistration(const std::shared_ptr<CVoIPCall>& registration) {
    if (!registration)
        return 0;
    int inserted = 0;
    if (RegistrationConnectionList().Add(registration)) {
        LogDebug("MainView::AddRegistration: Call (%08x) Added To Registration List.",
                 ObjectId(registration.get()));
        const int row = InsertRow(kRegistrationList, Configuration.GetRegistrationsInsertTop(),
                                  registration, registration->GetStateText(), true);
        UpdateRegistrationRow(List(kRegistrationList), row, std::time(nullptr), Replaying());
        inserted = 1;
    }
    AddWatch(registration);
    return inserted;
}

int CDisplayLists::UpdateRegistration(const std::shared_ptr<CVoIPCall>& registration) {
    if (!registration) {
        LogWarning("MainView::UpdateRegistration: NULL registration value passed in.");
        return 0;
    }
    CTabList& list = List(kRegistrationList);
    const int row = list.Rows().FindRow(registration.get());
    if (row < 0) {
        LogWarning("MainView::UpdateRegistration: Update called for %08x.  This registration was "
                   "not found in registration display list.",
                   ObjectId(registration.get()));
        return 0;
    }
    UpdateRegistrationRow(list, row, std::time(nullptr), Replaying());
    AddWatch(registration);
    return 1;
}

int CDisplayLists::RegistrationComplete(const std::shared_ptr<CVoIPCall>& registration) {
    if (!registration) {
        LogWarning("MainView::RegistrationComplete: NULL registration value passed in.");
        return 0;
    }
    return Complete(registration, kRegistrationList, UM_DELETE_REGISTRATION, true);
}

int CDisplayLists::RegistrationError(const std::shared_ptr<CVoIPCall>& registration, int code,
                                     const std::string& text) {
    if (RegistrationComplete(registration) != 1) {
        LogError("MainView::CallError: Call Complete returned FALSE. ");
        return 0;
    }
    return AddCallToErrorList(registration, code, text);
}

int CDisplayLists::DeleteRegistration(const std::shared_ptr<CVoIPCall>& registration) {
    if (!registration)
        return 0;
    CTabList& list = List(kRegistrationList);
    const int row = list.Rows().FindRow(registration.get());
    if (row < 0) {
        LogDebug("MainView::DeleteRegistration: Call %08x not found in registration list.",
                 ObjectId(registration.get()));
    } else {
        const bool selected = list.Rows().IsSelected(row);
        if (selected && !Replaying()) {
            std::unique_lock lock(registration->GetTimerLock(), kRemovalLockWait);
            if (!lock.owns_lock()) {
                LogWarning("MainView::DeleteRegistration: Timer mutex lock timeout.");
                return 1;
            }
            DisarmDisplayTimer(*registration);
            const TimerQueue::TimerId timer =
                ArmDisplayTimer(registration, kRemovalRetryMs, UM_DELETE_REGISTRATION);
            if (timer == TimerQueue::kNoTimer) {
                LogError("MainView: Error creating registration display timer event(Error code = "
                         "%d).",
                         0);
                return 1;
            }
            registration->SetDisplayTimer(timer);
            return 0;
        }
        if (selected && m_selectionGone)
            m_selectionGone(kRegistrationList);
        list.Rows().DeleteRow(row);
    }
    const auto position = RegistrationConnectionList().Find(registration.get());
    if (position == CDataConnectionList::kNoPosition) {
        LogDebug("MainView::DeleteRegistration: Registration item %08x not found in "
                 "RegistrationList.",
                 ObjectId(registration.get()));
        return 0;
    }
    RegistrationConnectionList().RemoveAt(position);
    LogDebug("MainView::DeleteRegistration: Call (%08x) Removed From Registration List.",
             ObjectId(registration.get()));
    return LetGoUnlessHeld(
               *registration,
               "MainView::DeleteRegistration: Call item (%08x) is still in the %s (%d), not "
               "deleted.",
               {&WatchConnectionList(), &ActiveConnectionList(), &InactiveConnectionList(),
                &ErrorConnectionList()},
               "MainView::DeleteRegistration: Deleting registration %08x.  There are %d items in "
               "the RegistrationList.",
               RegistrationConnectionList())
               ? 1
               : 0;
}

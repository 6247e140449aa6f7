#include "calls/ErrorCategory.h"

#include "calls/DataConnection.h"
#include "calls/VoIPCall.h"
#include "core/InstanceCounters.h"
#include "core/Statistics.h"

#include <algorithm>

CErrorCategory::CErrorCategory(int code, std::string text) : m_code(code), m_text(std::move(text)) {
    BumpCounter(InstanceCounter::ErrorCategoriesCreated);
}

CErrorCategory::~CErrorCategory() {
    BumpCounter(InstanceCounter::ErrorCategoriesDeleted);
}

std::shared_ptr<CVoIPCall> CErrorCategory::AddCall(std::shared_ptr<CVoIPCall> call) {
    std::shared_ptr<CVoIPCall> pushedOut;
    if (m_calls.size() >= kMaxCalls) {
        pushedOut = std::move(m_calls.front());
        m_calls.pop_front();
    }
    m_calls.push_back(std::move(call));
    return pushedOut;
}

int CErrorCategory::RemoveCall(const CVoIPCall* call) {
    const auto found = std::find_if(m_calls.begin(), m_calls.end(),
                                    [call](const auto& held) { return held.get() == call; });
    if (found == m_calls.end())
        return 0;
    m_calls.erase(found);
    return 1;
}

CErrorCategoryList::CErrorCategoryList() {
    BumpCounter(InstanceCounter::ErrorCategoryListsCreated);
}

CErrorCategoryList::~CErrorCategoryList() {
    DeleteAll();
    BumpCounter(InstanceCounter::ErrorCategoryListsDeleted);
}

std::shared_ptr<CVoIPCall> CErrorCategoryList::Add(int code, const std::string& text,
                                                   std::shared_ptr<CVoIPCall> call) {
    const auto found = m_categories.find(code);
    if (found != m_categories.end())
        return found->second->AddCall(std::move(call));
    auto category = std::make_unique<CErrorCategory>(code, text);
    category->AddCall(std::move(call));
    m_categories.emplace(code, std::move(category));
    return nullptr;
}

int CErrorCategoryList::Remove(const CVoIPCall* call) {
    for (auto& [code, category] : m_categories) {
        if (category->RemoveCall(call) == 1)
            return 1;
    }
    return 0;
}

void CErrorCategoryList::DeleteAll() {
    m_categories.clear();
}

const CErrorCategory* CErrorCategoryList::Find(int code) const {
    const auto found = m_categories.find(code);
    return found == m_categories.end() ? nullptr : found->second.get();
}

namespace {
int64_t ErrorCategoryCount() {
    return static_cast<int64_t>(ErrorCategoryList().GetCount());
}
} // namespace

CErrorCategoryList& ErrorCategoryList() {
    static CErrorCategoryList* list = [] {
        KeepFlowListAlive();
        static CErrorCategoryList instance;
        SetStatisticsFigureSource(StatisticsFigure::ErrorCategories, &ErrorCategoryCount);
        return &instance;
    }();
    return *list;
}

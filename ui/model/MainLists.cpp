#include "ui/model/MainLists.h"

bool CMainLists::Create(int listId) {
    const ListSpec* spec = FindListSpec(listId);
    if (!spec || Find(listId))
        return false;
    m_lists.push_back(std::make_unique<CTabList>(*spec, m_poster));
    return true;
}

void CMainLists::CreateAll() {
    for (const ListSpec& spec : MainListSpecs())
        Create(spec.id);
}

CTabList* CMainLists::Find(int listId) {
    for (const auto& list : m_lists)
        if (list->GetId() == listId)
            return list.get();
    return nullptr;
}

const CTabList* CMainLists::Find(int listId) const {
    return const_cast<CMainLists*>(this)->Find(listId);
}

#pragma once

#include "ui/model/TabList.h"

#include <memory>
#include <vector>

// The main view's report lists, created once each and kept for the life of the view.
class CMainLists {
public:
    explicit CMainLists(ListSelectPoster poster) : m_poster(std::move(poster)) {}

    // Creates the list; false, and nothing changes, when it exists already or the id is no
    // main list.
    bool Create(int listId);
    // The lists in the view's order of creation (the remote-probe list 1900 is not one).
    void CreateAll();

    CTabList* Find(int listId);
    const CTabList* Find(int listId) const;
    // The lists in the order they were created.
    const std::vector<std::unique_ptr<CTabList>>& All() const { return m_lists; }

private:
    ListSelectPoster m_poster;
    std::vector<std::unique_ptr<CTabList>> m_lists;
};

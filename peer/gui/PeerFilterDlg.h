#pragma once

#include "peer/PeerDialogRules.h"

#include <QDialog>

#include <map>

class CPeerFilter;
class QCheckBox;

// "Peer Filters": which application types the peer view shows. OK writes the view's filter
// flags; a choice of nothing is refused with "No Filter" checked again.
class CPeerFilterDlg : public QDialog {
public:
    CPeerFilterDlg(QWidget* parent, CPeerFilter& filter);

    QCheckBox* Box(int id) const { return m_boxes.at(id); }
    void accept() override;

private:
    // The boxes as the operator left them, the rules run, shown again.
    void OnFilterCheck();
    PeerFilterBoxes Read() const;
    void Show(const PeerFilterBoxes& boxes);

    CPeerFilter& m_filter;
    std::map<int, QCheckBox*> m_boxes;
};

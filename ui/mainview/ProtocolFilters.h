#pragma once

#include <QDialog>

#include <vector>

class QCheckBox;

// "Protocol Display Filters": one box per protocol the protocol views can leave out, checked
// from the option "Packet Filters" when the dialog opens. OK stores the boxes' mask and saves
// the options; Cancel changes nothing.
class CProtocolFilters : public QDialog {
public:
    explicit CProtocolFilters(QWidget* parent);

    // The box of a control id (1011 "IP" ... 1043 "SIP"), null for another id.
    QCheckBox* Box(int controlId) const;
    void accept() override;

private:
    std::vector<QCheckBox*> m_boxes;
};

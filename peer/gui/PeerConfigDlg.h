#pragma once

#include <QDialog>

class CPeerObject;
class QComboBox;
class QLineEdit;

// "Remote Peer Configuration": the mode of operation and the number of calls of a remote peer,
// stored on the peer after OK (the peer view then sends the mode change).
class CPeerConfigDlg : public QDialog {
public:
    CPeerConfigDlg(CPeerObject* peer, QWidget* parent);

    QComboBox* ModeList() const { return m_mode; }
    QLineEdit* CallsField() const { return m_calls; }
    void accept() override;

private:
    CPeerObject* m_peer;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_calls = nullptr;
};

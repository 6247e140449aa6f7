#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// "Add Remote Peer": the name, address (dotted quad or host name) and port of a static WAN
// peer, into the caller's variables after OK; Cancel empties them (port 0).
class CPeerAddDlg : public QDialog {
public:
    CPeerAddDlg(QWidget* parent, std::string& name, std::string& address, int& port);

    QLineEdit* Field(int id) const;
    void accept() override;
    void reject() override;

private:
    std::string& m_name;
    std::string& m_address;
    int& m_port;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
};

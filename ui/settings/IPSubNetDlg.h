#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// "Enter an IP Address or Sub-Net Segment or an IP Address Range": one address filter entry.
// OK closes only for an address, a sub-net or a range (AddressFilterRefusal); the text comes
// back as typed.
class CIPSubNetDlg : public QDialog {
public:
    explicit CIPSubNetDlg(QWidget* parent, const std::string& text = {});

    std::string GetText() const { return m_text; }
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    std::string m_text;
};

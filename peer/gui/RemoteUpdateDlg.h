#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

// "Remote Software Update Scheduler": the update's file, whose name the local peer announces to
// the peers subscribed to remote updates. OK only while the field names an existing file.
class CRemoteUpdateDlg : public QDialog {
public:
    explicit CRemoteUpdateDlg(QWidget* parent);

    QLineEdit* FileEdit() const { return m_file; }
    QPushButton* OkButton() const { return m_ok; }
    const std::string& GetPath() const { return m_path; }
    void accept() override;

private:
    void OnBrowse();

    QLineEdit* m_file = nullptr;
    QPushButton* m_ok = nullptr;
    std::string m_path;
};

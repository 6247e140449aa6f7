#pragma once

#include "ui/model/RecordingDialogModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Recording Settings": before a run that records starts, where and how the traffic is
// written (file, format, size and count limits) and, in Record Only mode, whether the
// recording is replayed when the run stops. Over CRecordingDialogModel. OK stores into the
// options (the recording writer takes them when the run starts); Cancel stores nothing and
// the run does not start.
class CRecordingDlg : public QDialog {
public:
    CRecordingDlg(QWidget* parent, int captureMode);

    RecordingDialogFields Fields() const;
    QLineEdit* FileName() const { return m_fileName; }
    QRadioButton* VantoraButton() const { return m_vantora; }
    QRadioButton* WinPcapButton() const { return m_winPcap; }
    QLineEdit* FileSize() const { return m_fileSize; }
    QLineEdit* FileCount() const { return m_fileCount; }
    QCheckBox* AutoReplay() const { return m_autoReplay; }
    QLabel* Note() const { return m_note; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    void OnBrowse();
    void OnFormat(bool vantora);
    void OnFileCountChanged();

    const int m_captureMode;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_browse = nullptr;
    QRadioButton* m_vantora = nullptr;
    QRadioButton* m_winPcap = nullptr;
    QLineEdit* m_fileSize = nullptr;
    QLineEdit* m_fileCount = nullptr;
    QLineEdit* m_bufferSize = nullptr;
    QCheckBox* m_autoReplay = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_ok = nullptr;
};

#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

// "Send Instant Message": the text the peer view sends to the chosen peers. Enter presses
// "&Send"; the text is taken when the dialog closes with it.
class CSendMessageDlg : public QDialog {
public:
    explicit CSendMessageDlg(QWidget* parent);

    QPlainTextEdit* Edit() const { return m_edit; }
    const std::string& GetText() const { return m_text; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_edit = nullptr;
    std::string m_text;
};

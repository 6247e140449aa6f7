#pragma once

#include <QSpinBox>

class QLineEdit;

// An up-down control: the arrows alone, bound to a box of its page that holds the text. An arrow
// (or an arrow key) moves the position within the range and writes it into the box as "%d";
// text typed into the box moves the position, so that the next arrow starts from it. The box
// keeps whatever is typed, out of range too, for the page's check to judge.
class CUpDownControl : public QSpinBox {
public:
    CUpDownControl(QWidget* parent, int low, int high);

    // Binds the partner box: arrows write into it, typing into it moves the position.
    void SetBuddy(QLineEdit* buddy);
    // The position of a loaded text, which leaves the text as it is.
    void SetPositionQuietly(const QString& text);

protected:
    // The up and down arrow keys in the partner box move the position, as the arrows do.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
};

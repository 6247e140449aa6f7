#include "ui/settings/UpDownControl.h"

#include "ui/model/SettingsNumberText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

CUpDownControl::CUpDownControl(QWidget* parent, int low, int high) : QSpinBox(parent) {
    setRange(low, high);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Only the arrows show: the number lives in the partner box.
    lineEdit()->hide();
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect arrows =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    setFixedWidth(arrows.width() + 2 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth) + 2);
}

void CUpDownControl::SetBuddy(QLineEdit* buddy) {
    m_buddy = buddy;
    buddy->installEventFilter(this);
    connect(this, &QSpinBox::valueChanged, buddy,
            [buddy](int value) { buddy->setText(QString::number(value)); });
    connect(buddy, &QLineEdit::textEdited, this,
            [this](const QString& text) { SetPositionQuietly(text); });
}

void CUpDownControl::SetPositionQuietly(const QString& text) {
    const QSignalBlocker quiet(this);
    setValue(ReadSettingsNumber(text.toStdString()));
}

bool CUpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            SetPositionQuietly(m_buddy->text());
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // At a bound the position stays; the box shows it all the same.
            m_buddy->setText(QString::number(value()));
            return true;
        }
    }
    return QSpinBox::eventFilter(watched, event);
}

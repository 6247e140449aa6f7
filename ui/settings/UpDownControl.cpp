#include "ui/settings/UpDownControl.h"

#include "ui/model/SettingsNumberText.h"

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
    connect(this, &QSpinBox::valueChanged, buddy,
            [buddy](int value) { buddy->setText(QString::number(value)); });
    connect(buddy, &QLineEdit::textEdited, this,
            [this](const QString& text) { SetPositionQuietly(text); });
}

void CUpDownControl::SetPositionQuietly(const QString& text) {
    const QSignalBlocker quiet(this);
    setValue(ReadSettingsNumber(text.toStdString()));
}

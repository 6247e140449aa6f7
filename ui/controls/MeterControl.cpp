#include "ui/controls/MeterControl.h"

#include "ui/controls/ChartPainting.h"
#include "ui/controls/GraphMenu.h"
#include "ui/controls/GraphPropertySheet.h"
#include "ui/controls/MeterPainting.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <filesystem>

CMeterControl::CMeterControl(int ctrlId, QWidget* parent) : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar.SetClientSize(width(), height());
}

void CMeterControl::SetValue(double value) {
    // A hidden control hears of its size only when shown: the bar is placed on its size now.
    m_bar.SetClientSize(width(), height());
    if (m_bar.SetValue(value))
        repaint();
}

void CMeterControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_bar.SetClientSize(width(), height());
}

void CMeterControl::CollectSettings() {
    m_bar.CollectSettings(m_currentSettings);
}

void CMeterControl::ApplySettings() {
    m_bar.ApplySettings(m_currentSettings);
}

std::string CMeterControl::SettingsPath() const {
    std::error_code error;
    return CGraphSettings::PathFor(std::filesystem::current_path(error).string(), "%d.mtr",
                                   m_ctrlId);
}

void CMeterControl::LoadSettings() {
    CollectSettings();
    m_currentSettings.SetFileName(SettingsPath());
    m_defaultSettings = m_currentSettings;
    if (m_currentSettings.Read() == 0)
        return;
    ApplySettings();
    repaint();
}

void CMeterControl::SaveSettings() {
    m_currentSettings.SetFileName(SettingsPath());
    m_currentSettings.Write();
}

void CMeterControl::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that the release (and the menu) is this meter's, not its owner's.
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CMeterControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        TrackGraphMenu(this, QCursor::pos(), [this](unsigned id) { RunCommand(id); });
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CMeterControl::RunCommand(unsigned id) {
    switch (id) {
    case ID_GRAPH_CLEAR:
        Clear();
        break;
    case ID_GRAPH_RESET_DEFAULTS:
        // The defaults go back into the meter; the file and the picture wait for the next
        // save and value.
        m_currentSettings = m_defaultSettings;
        ApplySettings();
        break;
    case ID_GRAPH_PROPERTIES:
        ShowProperties();
        break;
    default:
        break;
    }
}

void CMeterControl::ShowProperties() {
    CGraphSettings shown;
    m_bar.CollectSettings(shown);
    // The meter has no graph: its sheet shows the graph's usual step and colours, and ignores
    // them on OK.
    shown.stepSize = 2;
    CGraphPropertySheet sheet("Meter Properties", shown, this);
    const bool ok = m_sheetRunner ? m_sheetRunner(sheet) : sheet.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const CGraphSettings& chosen = sheet.Settings();
    m_bar.SetTitle(chosen.title);
    m_bar.SetAutoScaling(chosen.autoScaling);
    m_bar.SetBackColor(chosen.meterBackColor);
    m_bar.SetBarColor(chosen.barColor);
    m_bar.SetBarBackColor(chosen.barBackColor);
    m_bar.SetWarningColor(chosen.warningColor);
    m_bar.SetErrorColor(chosen.errorColor);
    m_bar.SetUnits(chosen.label);
    m_bar.SetLow(chosen.lowValue);
    m_bar.SetHigh(chosen.highValue);
    m_bar.SetWarningLevel(chosen.warningLevel);
    m_bar.SetErrorLevel(chosen.errorLevel);
    m_bar.SetClientSize(width(), height());
    CollectSettings();
    SaveSettings();
    repaint();
}

void CMeterControl::paintEvent(QPaintEvent*) {
    ++m_paintCount;
    const CMeterBar::Picture picture = m_bar.Layout();
    QPainter painter(this);
    const QColor back = ToQColor(m_bar.GetBackColor());
    painter.fillRect(rect(), back);
    PaintSunkenBevel(painter, rect());
    for (const CMeterBar::Stroke& stroke : picture.strokes) {
        painter.setPen(QPen(ToQColor(stroke.color), 2));
        painter.drawLine(stroke.leftX, stroke.y, stroke.leftX + stroke.length, stroke.y);
        painter.drawLine(stroke.rightX, stroke.y, stroke.rightX + stroke.length, stroke.y);
    }
    const QRect textBox = ToQRect(picture.textBox);
    painter.fillRect(textBox.adjusted(2, 2, -2, -2), back);
    painter.setPen(ToQColor(picture.textColor));
    painter.drawText(textBox, Qt::AlignCenter, QString::fromStdString(picture.text));
}

#include "ui/controls/GraphMeterControl.h"

#include "ui/controls/GraphMenu.h"
#include "ui/controls/GraphPropertySheet.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <filesystem>

CGraphMeterControl::CGraphMeterControl(const std::string& title, int ctrlId, QWidget* parent)
    : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setWindowTitle(QString::fromStdString(title));
    m_titleLine = new QLabel(QString::fromStdString(title), this);
    m_titleLine->setObjectName("65535");
    m_graph = new CScrollLineGraph(ctrlId + 2048, this);
    m_meter = new CMeterControl(ctrlId + 2049, this);
}

void CGraphMeterControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The graph's share is truncated: 101 pixels give it 85 and the meter 16.
    const int split = static_cast<int>(std::trunc(w * 0.85));
    m_titleLine->setGeometry(0, 0, w, 20);
    m_graph->setGeometry(0, 20, split, h - 20);
    m_meter->setGeometry(split, 20, w - split, h - 20);
}

std::string CGraphMeterControl::GetTitle() const {
    return windowTitle().toStdString();
}

void CGraphMeterControl::AddValue(double value) {
    m_graph->AddValue(value);
    m_meter->SetValue(value);
}

void CGraphMeterControl::SetTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    m_titleLine->setText(QString::fromStdString(title));
}

void CGraphMeterControl::SetUnits(const std::string& units) {
    m_meter->Bar().SetUnits(units);
}

void CGraphMeterControl::SetLowValue(double low) {
    m_graph->SetLowValue(low);
    m_meter->Bar().SetLow(low);
}

void CGraphMeterControl::SetHighValue(double high) {
    m_graph->SetHighValue(high);
    m_meter->Bar().SetHigh(high);
}

void CGraphMeterControl::SetWarningLevel(double level) {
    m_meter->Bar().SetWarningLevel(level);
}

void CGraphMeterControl::SetErrorLevel(double level) {
    m_meter->Bar().SetErrorLevel(level);
}

void CGraphMeterControl::SetStepSize(int step) {
    m_graph->Graph().SetStepSize(step);
}

void CGraphMeterControl::SetGridColor(ChartColor color) {
    m_graph->Graph().SetGridColor(color);
}

void CGraphMeterControl::SetLineColor(ChartColor color) {
    m_graph->Graph().SetLineColor(color);
}

void CGraphMeterControl::SetBackgroundColor(ChartColor color) {
    m_graph->Graph().SetBackColor(color);
    m_meter->Bar().SetBackColor(color);
}

void CGraphMeterControl::SetBarColor(ChartColor color) {
    m_meter->Bar().SetBarColor(color);
}

void CGraphMeterControl::SetBarBackgroundColor(ChartColor color) {
    m_meter->Bar().SetBarBackColor(color);
}

void CGraphMeterControl::SetWarningColor(ChartColor color) {
    m_meter->Bar().SetWarningColor(color);
}

void CGraphMeterControl::SetErrorColor(ChartColor color) {
    m_meter->Bar().SetErrorColor(color);
}

void CGraphMeterControl::Clear() {
    m_meter->Clear();
    m_graph->Clear();
}

void CGraphMeterControl::CollectSettings() {
    const CScrollGraph& graph = m_graph->Graph();
    const CMeterBar& meter = m_meter->Bar();
    CGraphSettings& s = m_currentSettings;
    s.title = GetTitle();
    s.stepSize = graph.GetStepSize();
    s.autoScaling = graph.GetAutoScaling();
    s.lowValue = graph.GetLow();
    s.highValue = graph.GetHigh();
    s.graphBackColor = graph.GetBackColor();
    s.gridColor = graph.GetGridColor();
    s.lineColor = graph.GetLineColor();
    s.label = meter.GetUnits();
    s.warningLevel = meter.GetWarningLevel();
    s.errorLevel = meter.GetErrorLevel();
    s.meterBackColor = meter.GetBackColor();
    s.barColor = meter.GetBarColor();
    s.barBackColor = meter.GetBarBackColor();
    s.warningColor = meter.GetWarningColor();
    s.errorColor = meter.GetErrorColor();
}

void CGraphMeterControl::ApplySettings() {
    const CGraphSettings& s = m_currentSettings;
    SetTitle(s.title);
    CScrollGraph& graph = m_graph->Graph();
    graph.SetStepSize(s.stepSize);
    graph.SetAutoScaling(s.autoScaling);
    graph.SetBackColor(s.graphBackColor);
    graph.SetGridColor(s.gridColor);
    graph.SetLineColor(s.lineColor);
    m_graph->SetLowValue(s.lowValue);
    m_graph->SetHighValue(s.highValue);
    CMeterBar& meter = m_meter->Bar();
    meter.SetUnits(s.label);
    meter.SetAutoScaling(s.autoScaling);
    meter.SetBackColor(s.meterBackColor);
    meter.SetBarColor(s.barColor);
    meter.SetBarBackColor(s.barBackColor);
    meter.SetWarningColor(s.warningColor);
    meter.SetErrorColor(s.errorColor);
    meter.SetWarningLevel(s.warningLevel);
    meter.SetErrorLevel(s.errorLevel);
    meter.SetLow(s.lowValue);
    meter.SetHigh(s.highValue);
    meter.SetClientSize(m_meter->width(), m_meter->height());
}

std::string CGraphMeterControl::SettingsPath() const {
    std::error_code error;
    return CGraphSettings::PathFor(std::filesystem::current_path(error).string(), "%d.grf",
                                   m_ctrlId);
}

void CGraphMeterControl::LoadSettings() {
    CollectSettings();
    m_currentSettings.SetFileName(SettingsPath());
    m_defaultSettings = m_currentSettings;
    if (m_currentSettings.Read() == 0)
        return;
    ApplySettings();
    update();
    m_graph->update();
    m_meter->update();
}

void CGraphMeterControl::SaveSettings() {
    m_currentSettings.SetFileName(SettingsPath());
    m_currentSettings.Write();
}

void CGraphMeterControl::mousePressEvent(QMouseEvent* event) {
    // A right-click on the title or the graph (which leaves it to its parent) comes here.
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CGraphMeterControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        TrackGraphMenu(this, QCursor::pos(), [this](unsigned id) { RunCommand(id); });
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CGraphMeterControl::RunCommand(unsigned id) {
    switch (id) {
    case ID_GRAPH_CLEAR:
        Clear();
        break;
    case ID_GRAPH_RESET_DEFAULTS:
        m_currentSettings = m_defaultSettings;
        ApplySettings();
        SaveSettings();
        m_meter->update();
        m_graph->update();
        break;
    case ID_GRAPH_PROPERTIES:
        ShowProperties();
        break;
    default:
        break;
    }
}

void CGraphMeterControl::ShowProperties() {
    CollectSettings();
    CGraphPropertySheet sheet("Graph Properties", m_currentSettings, this);
    const bool ok = m_sheetRunner ? m_sheetRunner(sheet) : sheet.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const CGraphSettings& s = sheet.Settings();
    SetTitle(s.title);
    SetBackgroundColor(s.graphBackColor);
    SetGridColor(s.gridColor);
    SetLineColor(s.lineColor);
    SetStepSize(s.stepSize);
    m_graph->Graph().SetAutoScaling(s.autoScaling);
    CMeterBar& meter = m_meter->Bar();
    meter.SetBackColor(s.meterBackColor);
    meter.SetBarColor(s.barColor);
    meter.SetBarBackColor(s.barBackColor);
    meter.SetWarningColor(s.warningColor);
    meter.SetErrorColor(s.errorColor);
    meter.SetUnits(s.label);
    meter.SetAutoScaling(s.autoScaling);
    SetLowValue(s.lowValue);
    SetHighValue(s.highValue);
    SetWarningLevel(s.warningLevel);
    SetErrorLevel(s.errorLevel);
    meter.SetClientSize(m_meter->width(), m_meter->height());
    CollectSettings();
    SaveSettings();
    update();
    m_graph->update();
    m_meter->update();
}

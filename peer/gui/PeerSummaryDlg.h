#pragma once

#include "peer/PeerDialogRules.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "Remote Peer Summary": the call-summary mode, refresh interval and depth a subscription asks
// of a remote peer. The caller fills the settings before and reads them after OK.
class CPeerSummaryDlg : public QDialog {
public:
    CPeerSummaryDlg(QWidget* parent, const PeerSummarySettings& settings);

    const PeerSummarySettings& Settings() const { return m_settings; }
    QComboBox* ModeList() const { return m_mode; }
    QLineEdit* IntervalField() const { return m_interval; }
    QComboBox* DepthList() const { return m_depth; }
    void accept() override;

private:
    std::optional<int> SelectedMode() const;
    void OnModeChange();

    PeerSummarySettings m_settings;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_interval = nullptr;
    QComboBox* m_depth = nullptr;
};

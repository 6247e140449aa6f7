#pragma once

#include "ui/model/SettingsTelchemyModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class CUpDownControl;
class QButtonGroup;
class QLineEdit;
class QRadioButton;

// "QoS": the voice-quality region, the jitter-buffer emulator and the estimated one-way delay,
// over CSettingsTelchemyModel. The sheet has this page only while the voice-quality library
// runs. A region other than the one the page opened with is noted, after OK, to take effect at
// the next start.
class CSettingsTelchemy : public CSettingsPage {
public:
    explicit CSettingsTelchemy(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;
    void Apply(CVantoraDoc* document) override;

    CSettingsTelchemyModel::Fields Fields() const;
    QLineEdit* Delay(CSettingsTelchemyModel::Delay delay) const { return m_delays[delay]; }
    QRadioButton* Region(int code) const;

protected:
    void Load() override;

private:
    using Model = CSettingsTelchemyModel;

    QButtonGroup* m_regions = nullptr;
    QButtonGroup* m_buffer = nullptr;
    std::array<QLineEdit*, Model::kDelayCount> m_delays{};
    CUpDownControl* m_oneWaySpin = nullptr;
    int m_openedWithRegion = 0;
    std::optional<SettingsRefusal> m_note;
};

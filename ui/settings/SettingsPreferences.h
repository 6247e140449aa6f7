#pragma once

#include "ui/model/SettingsPreferencesModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Preferences": start-up behaviour, where new entries enter four lists, the media capture
// format and size, the watch options and the early and late factors of RTP video frames, over
// CSettingsPreferencesModel. "Reboot on failure" shows in quiet mode only.
class CSettingsPreferences : public CSettingsPage {
public:
    explicit CSettingsPreferences(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;

    CSettingsPreferencesModel::Fields Fields() const;
    QLineEdit* Number(CSettingsPreferencesModel::Number number) const { return m_numbers[number]; }

protected:
    void Load() override;

private:
    using Model = CSettingsPreferencesModel;

    std::array<QCheckBox*, Model::kCheckCount> m_checks{};
    std::array<QRadioButton*, Model::kListCount> m_beginning{};
    std::array<QRadioButton*, Model::kListCount> m_end{};
    QButtonGroup* m_mediaFormat = nullptr;
    std::array<QLineEdit*, Model::kNumberCount> m_numbers{};
    QCheckBox* m_reboot = nullptr;
};

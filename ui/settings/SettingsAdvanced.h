#pragma once

#include "ui/model/SettingsAdvancedModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Advanced": the H.245 end-session rule, the mode and duration of a session started with
// command-line arguments, and the file and disk space constraints, over CSettingsAdvancedModel.
// A new file limit holds for the running session at once.
class CSettingsAdvanced : public CSettingsPage {
public:
    explicit CSettingsAdvanced(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;
    void Apply(CVantoraDoc* document) override;

    CSettingsAdvancedModel::Fields Fields() const;

protected:
    void Load() override;

private:
    using Model = CSettingsAdvancedModel;

    QCheckBox* m_endSession = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_duration = nullptr;
    std::array<QLineEdit*, 2> m_limits{};
};

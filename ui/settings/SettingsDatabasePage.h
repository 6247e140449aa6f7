#pragma once

#include "ui/model/SettingsDatabasePageModel.h"
#include "ui/settings/SettingsPage.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Database": the switch that writes the analysis results to the database, the account it
// connects with (the password in a masked box), and "Nuke", which empties the analysis tables
// after a question. OK with the switch on connects, when no connection was made since the
// program started; a failed connection is reported and switches the database off again.
class CSettingsDatabasePage : public CSettingsPage {
public:
    explicit CSettingsDatabasePage(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;
    void Apply(CVantoraDoc* document) override;

    CSettingsDatabasePageModel::Fields Fields() const;
    QCheckBox* Enable() const { return m_enable; }
    QPushButton* Nuke() const { return m_nuke; }
    QLineEdit* Box(CSettingsDatabasePageModel::Control control) const;

protected:
    void Load() override;

private:
    using Model = CSettingsDatabasePageModel;

    QCheckBox* m_enable = nullptr;
    QPushButton* m_nuke = nullptr;
    std::array<QLineEdit*, 4> m_boxes{};
};
